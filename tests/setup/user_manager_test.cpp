// The user manager: browsing, the twit switch, deletion marks and the pack on leaving.
#include "setup/user_manager.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "common/files.hpp"
#include "common/text.hpp"
#include "common/user_file.hpp"
#include "tests/setup/tool_fixture.hpp"

namespace mx::setup {
namespace {

using test::Bytes;
using test::Records;

// The defaults describe an ordinary user, so a test names only what it is about. The count is
// narrowed to 16 bits and should stay within 32767.
UserRecord User(const std::string& name, char twit_flag = 'N', int twits = 0) {
    UserRecord u;
    u.name = name;
    u.twit_count = static_cast<std::int16_t>(twits);
    u.first_date = "01-02-1997";
    u.last_date = "02-14-1998";
    u.last_time = "21:07";
    u.twit_flag = twit_flag;
    return u;
}

// Trailing blanks are trimmed so that names decoded from a file compare equal to plain literals.
std::vector<std::string> Names(const std::vector<UserRecord>& users) {
    std::vector<std::string> names;
    for (const UserRecord& u : users) names.push_back(TrimRight(u.name));
    return names;
}

// Each test writes PLAYER.DAT with Users, types keys through Manage, then checks the screen or
// reads the file back with Stored. Manage is false when the keys ran out while the tool still
// waited, which is how a test looks at a screen without leaving the manager.
class UserManager : public test::ToolFixture {
  protected:
    void Users(const std::vector<UserRecord>& users) { dir_.Write("PLAYER.DAT", Bytes(users)); }
    std::vector<UserRecord> Stored() const { return Records<UserRecord>(dir_.Read("PLAYER.DAT")); }
    bool Manage(std::string_view keys) { return Run(keys, RunUserManager); }
};

TEST_F(UserManager, ShowsTheUserAtTheTablePlaces) {
    // The second user differs from the first in flag and count, so values left over from record 1
    // would show up after the move.
    Users({User("Jo Smith"), User("Ann Other", 'Y', 3)});
    EXPECT_FALSE(Manage("]"));
    ExpectText(2, 2, "-=< MURALIX User Manager >=-", 11);
    ExpectText(4, 2, "User :", 10);
    ExpectText(4, 9, "Ann Other", 15);
    ExpectText(6, 2, "First:", 10);
    ExpectText(6, 9, "01-02-1997", 15);
    ExpectText(7, 2, "Last :", 10);
    ExpectText(7, 9, "02-14-1998", 15);
    ExpectText(8, 2, "Twit :", 10);
    ExpectText(8, 9, "Y", 15);
    ExpectText(9, 2, "Total Twits :", 10);
    ExpectText(9, 16, "3", 15);
    ExpectText(11, 2, "[D]elete User,    [T]wit User", 14);
    ExpectText(12, 2, "[=Back,  ]=Next,  [Q]uit", 14);
    EXPECT_EQ(screen().Row(4), " User : Ann Other");
    // The label fills columns 2 to 14 and column 15 is blank, so the number begins at 16.
    EXPECT_EQ(screen().Row(9), " Total Twits : 3") << "column 16, no leading blank";
}

TEST_F(UserManager, BrowsingStopsAtBothEnds) {
    Users({User("One"), User("Two"), User("Three")});
    // Each run starts again at the first user. With three users, "]]]]" reaches Three on the
    // second key and the other two do nothing; "]]][[[[" likewise has keys to spare at both ends.
    const struct {
        std::string_view keys;
        std::string_view shown;
    } cases[] = {
        {"", "One"},    {"]", "Two"},        {"]]]]", "Three"},  {"[", "One"},
        {"]][", "Two"}, {"]]]x\r", "Three"}, {"]]][[[[", "One"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Manage(c.keys));
        // Ten columns are compared with the name padded by blanks, so the end of a longer name
        // drawn earlier, such as Three under One, would be caught.
        EXPECT_EQ(screen().Text(4, 9, 10),
                  std::string(c.shown) + std::string(10 - c.shown.size(), ' '))
            << "keys " << c.keys;
    }
}

TEST_F(UserManager, TwitSwitchesBetweenNAndYAndLeavesOtherFlags) {
    Users({User("Jo"), User("Blank", ' ')});
    // The run ends without Q, so finding the Y on disk shows that the switch is written at the key
    // press and not on leaving.
    EXPECT_FALSE(Manage("t"));
    EXPECT_EQ(Stored()[0].twit_flag, 'Y');
    ExpectText(8, 9, "Y", 15);
    EXPECT_FALSE(Manage("T"));
    EXPECT_EQ(Stored()[0].twit_flag, 'N');
    ExpectText(8, 9, "N", 15);
    // A flag that is neither N nor Y stays as it is: the blank is still stored, and the row shows
    // the label alone.
    EXPECT_FALSE(Manage("]t"));
    EXPECT_EQ(Stored()[1].twit_flag, ' ');
    EXPECT_EQ(screen().Row(8), " Twit :");
    EXPECT_EQ(Stored()[1].twit_count, 0) << "the count is never changed";
}

TEST_F(UserManager, ATwitCountOfZeroShowsAsZero) {
    Users({User("Jo")});
    Manage("");
    ExpectText(9, 16, "0", 15);
}

TEST_F(UserManager, MarkingUsersOneAndThreeOfFourLeavesTwoAndFour) {
    Users({User("One"), User("Two"), User("Three"), User("Four")});
    // Keys d, ], ], D mark record 1, step to 3 and mark that. Without Q no pack runs, so the file
    // keeps four records, two of them under the deleted name.
    EXPECT_FALSE(Manage("d]]D"));
    ExpectText(4, 9, "<DELETED>", 15);
    EXPECT_EQ(Names(Stored()), (std::vector<std::string>{"<DELETED>", "Two", "<DELETED>", "Four"}))
        << "marks are written at once";

    // The file still carries the marks of the first run, so d meets users already marked and must
    // not bring them back. Q then packs four records to two, and the blank ends the pause.
    EXPECT_TRUE(Manage("d]]dq "));
    EXPECT_EQ(Names(Stored()), (std::vector<std::string>{"Two", "Four"}));
    EXPECT_FALSE(dir_.Exists("PLAYER.PAK"));
    ExpectText(1, 1, "Packing User Database...Please Wait", 15);
    EXPECT_EQ(screen().Row(2), "");
    ExpectText(3, 1, "Finished Packing Data Files", 10);
    EXPECT_EQ(screen().Row(4), "");
    ExpectText(5, 1, "Press Any Key to Exit", 15);
}

// With no user left to keep, PLAYER.DAT goes and a PLAYER.PAK of zero length stays, whereas a pack
// with survivors leaves PLAYER.DAT and no PLAYER.PAK.
TEST_F(UserManager, MarkingEveryUserLeavesOnlyAnEmptyPackFile) {
    Users({User("One"), User("Two")});
    EXPECT_TRUE(Manage("d]dQ "));
    EXPECT_FALSE(dir_.Exists("PLAYER.DAT"));
    ASSERT_TRUE(dir_.Exists("PLAYER.PAK"));
    EXPECT_EQ(dir_.Read("PLAYER.PAK"), "");
}

TEST_F(UserManager, APackLeavesTheDatabaseToTheAccountsThatHadIt) {
    Users({User("One"), User("Two")});
    const std::string path = dir_ / "PLAYER.DAT";
    // Mode 0660 is unlike what a newly created file usually gets, for example 0644 under umask
    // 022, so a pack that did not carry the mode over would be noticed.
    ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    const bool root = ::geteuid() == 0;
    // Giving a file to another account generally needs root, so the owner is checked only then;
    // the mode is checked in every run.
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);  // the BBS's account
    }
    EXPECT_TRUE(Manage("dq "));
    struct stat packed {};
    ASSERT_EQ(::stat(path.c_str(), &packed), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(packed.st_mode & 07777, 0660u) << "not the umask's mode";
    if (root) {
        EXPECT_EQ(packed.st_uid, 65534u);
        EXPECT_EQ(packed.st_gid, 65534u);
    }
    EXPECT_EQ(Names(Stored()), (std::vector<std::string>{"Two"}));
}

TEST_F(UserManager, QuittingWithoutAMarkShowsNoPackAndNoPause) {
    const std::vector<UserRecord> users = {User("One"), User("Two")};
    Users(users);
    // The twit switch changes the file but is no deletion mark, so Q returns at once and no
    // further key is needed for a true result.
    EXPECT_TRUE(Manage("]tq"));
    // The raw output is searched instead of the screen, so a message drawn and then cleared would
    // be found too.
    EXPECT_EQ(output_.find("Packing"), std::string::npos);
    EXPECT_EQ(output_.find("Press Any Key"), std::string::npos);
    EXPECT_EQ(Stored().size(), 2u);
    EXPECT_FALSE(dir_.Exists("PLAYER.PAK"));
}

TEST_F(UserManager, AnAbsentOrEmptyDatabaseIsNotLeftBehind) {
    // No keys are given, so a true result means that the manager returned before it asked for one.
    EXPECT_TRUE(Manage(""));
    EXPECT_FALSE(dir_.Exists("PLAYER.DAT"));
    // A user record is 61 bytes, so 60 hold none and the file counts as empty.
    dir_.Write("PLAYER.DAT", std::string(60, 'x'));  // not one whole record
    EXPECT_TRUE(Manage(""));
    EXPECT_FALSE(dir_.Exists("PLAYER.DAT"));
    // Run clears the output first, so this covers only the second of the two runs.
    EXPECT_EQ(output_.find("User Manager"), std::string::npos);
}

// The pack has to replace the file under the name it was found by; an upper-case twin beside it
// would leave two databases.
TEST_F(UserManager, AFileNameInLowerCaseIsTheDatabase) {
    dir_.Write("player.dat", Bytes(std::vector<UserRecord>{User("One"), User("Two")}));
    EXPECT_TRUE(Manage("dq "));
    EXPECT_EQ(Names(Records<UserRecord>(dir_.Read("player.dat"))),
              (std::vector<std::string>{"Two"}));
    EXPECT_FALSE(dir_.Exists("PLAYER.DAT"));
}

// ---- the write-back the manager relies on: into the file now at the path, the
// shown record number tried first, then the user's name

class WriteBack : public ::testing::Test {
  protected:
    std::string Path() const { return dir_ / "PLAYER.DAT"; }
    // The rename puts a different file at the path, while a handle opened earlier still refers to
    // the old one. That is why UpdateUser is given a path and not an open file.
    void Replace(const std::vector<UserRecord>& users) const {
        // As a pack does it: a new file renamed over the old one.
        dir_.Write("PLAYER.NEW", Bytes(users));
        ASSERT_EQ(std::rename((dir_ / "PLAYER.NEW").c_str(), Path().c_str()), 0);
    }
    std::vector<UserRecord> Stored() const { return Records<UserRecord>(dir_.Read("PLAYER.DAT")); }
    mx::test::TempDir dir_;
};

// Changes the flag alone, so any other difference in a stored record comes from UpdateUser.
void Twit(UserRecord& user) {
    user.twit_flag = 'Y';
}

TEST_F(WriteBack, FollowsTheUserAPackMoved) {
    dir_.Write("PLAYER.DAT", Bytes(std::vector<UserRecord>{User("Gone"), User("Bob"), User("Cy")}));
    RecordFile browsed(Path(), UserRecord::kSize);  // the manager's open file
    Replace({User("BOB"), User("Cy")});
    // Cy was record 3 and is now 2 of 2, so the number 3 leads nowhere and the name finds the
    // record. The result is the number of the record written, counted from 1.
    EXPECT_EQ(UpdateUser(Path(), User("Cy").name, Twit, 3), 2u);
    EXPECT_EQ(Stored()[1].twit_flag, 'Y');
    EXPECT_EQ(Stored()[0].twit_flag, 'N');
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(WriteBack, KeepsWhatTheDoorWroteMeanwhile) {
    dir_.Write("PLAYER.DAT", Bytes(std::vector<UserRecord>{User("Bob")}));
    // The stored record gets a newer date and time than the one first written. Both must survive,
    // so the change has to be applied to the record as read from the file now.
    UserRecord visited = User("Bob");
    visited.last_date = "02-15-1998";
    visited.last_time = "09:59";
    dir_.Write("PLAYER.DAT", visited.Encode());
    EXPECT_EQ(UpdateUser(Path(), "Bob", Twit, 1), 1u);
    EXPECT_EQ(TrimRight(Stored()[0].last_date), "02-15-1998");
    EXPECT_EQ(Stored()[0].twit_flag, 'Y');
}

TEST_F(WriteBack, ASecondRecordOfTheSameNameIsWrittenWhereItIs) {
    dir_.Write("PLAYER.DAT", Bytes(std::vector<UserRecord>{User("Bob"), User("bob")}));
    // Record 2 fits the name and is taken first; a search from the top that ignored case would
    // stop at Bob in record 1.
    EXPECT_EQ(UpdateUser(Path(), "bob", Twit, 2), 2u);
    EXPECT_EQ(Stored()[0].twit_flag, 'N');
    EXPECT_EQ(Stored()[1].twit_flag, 'Y');
}

TEST_F(WriteBack, AUserNoLongerThereIsNotWritten) {
    dir_.Write("PLAYER.DAT", Bytes(std::vector<UserRecord>{User("Bob"), User("Cy")}));
    Replace({User("Cy")});
    // Record 1 now belongs to Cy, so the number alone must not be enough to write; with no Bob
    // anywhere the result is 0.
    EXPECT_EQ(UpdateUser(Path(), "Bob", Twit, 1), 0u);
    EXPECT_EQ(Stored()[0].twit_flag, 'N');
}

}  // namespace
}  // namespace mx::setup
