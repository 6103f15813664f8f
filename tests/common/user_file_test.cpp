/*
 * Exercises looking up a caller in PLAYER.DAT, and adding one who is not there, against real files
 * in a temporary directory. Store() lays down known records, Find() runs the lookup under a fixed
 * clock, and the tests then check both the returned result and the bytes on disk. The last test
 * needs no file: it checks the name comparison by itself.
 */
#include "common/user_file.hpp"

#include <gtest/gtest.h>

#include "common/text.hpp"
#include "tests/support/fixed_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx {
namespace {

class UsersTest : public ::testing::Test {
  protected:
    void Store(const std::vector<std::string>& names) {
        std::string bytes;
        for (const auto& name : names) {
            UserRecord r;
            r.name = name;
            r.first_date = r.last_date = "01-01-1998";
            r.last_time = "10:00";
            // A set flag and a count of 3 tell a stored record from a newly created one, which has
            // 'N' and 0.
            r.twit_flag = 'Y';
            r.twit_count = 3;
            bytes += r.Encode();
        }
        dir.Write("PLAYER.DAT", bytes);
    }
    FoundUser Find(const std::string& caller) {
        return FindOrCreateUser(dir / "PLAYER.DAT", caller, clock);
    }
    test::TempDir dir;
    FixedClock clock{DateTime{1998, 3, 7, 21, 7, 45}};
};

TEST_F(UsersTest, FindsTheFirstRecordIgnoringCaseAndTrailingBlanks) {
    // Records 3 and 4 both match, and the lower number wins. The deleted entry still occupies
    // number 2, as numbers are positions in the file counted from one.
    Store({"Ann", "<DELETED>", "JO SMITH", "Jo Smith"});
    const auto found = Find("jo smith  ");
    EXPECT_EQ(found.number, 3u);
    EXPECT_FALSE(found.created);
    EXPECT_EQ(found.record.twit_count, 3);
}

TEST_F(UsersTest, CreatesANewRecordAtTheEnd) {
    Store({"Ann"});
    const auto found = Find("New Caller");
    EXPECT_TRUE(found.created);
    EXPECT_EQ(found.number, 2u);
    // A record takes 61 bytes, so the second one starts at offset 61.
    const auto stored = UserRecord::Decode(dir.Read("PLAYER.DAT").substr(61, 61));
    EXPECT_EQ(TrimRight(stored.name), "New Caller");
    EXPECT_EQ(stored.twit_count, 0);
    EXPECT_EQ(stored.twit_flag, 'N');
    EXPECT_EQ(stored.first_date, "03-07-1998");
    EXPECT_EQ(stored.last_date, "03-07-1998");
    EXPECT_EQ(stored.last_time, "21:07");
}

TEST_F(UsersTest, TheFirstCallerOfAMissingFileGetsRecordOne) {
    EXPECT_EQ(Find("Jo").number, 1u);
}

TEST_F(UsersTest, ALongNameFindsItsRecordByItsFirst33Characters) {
    // The name has 40 characters and the field holds 33, so what is stored ends at "Fitzgerald".
    // The second lookup has to cut the name in the same way, or it would add another record on
    // each visit.
    const std::string caller = "Bartholomew Maximilian Fitzgerald-Smythe";
    const auto first = Find(caller);
    EXPECT_TRUE(first.created);
    const auto again = Find(caller);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.number, first.number);
    EXPECT_EQ(dir.Read("PLAYER.DAT").size(), 61u);
}

TEST(UserKey, MatchesStoredNamesByTheSharedNameRule) {
    const std::string long_name = "Bartholomew Maximilian Fitzgerald-Smythe";
    const struct {
        const char* stored;
        std::string caller;
        bool match;
    } cases[] = {
        {"Jo Smith", "Jo Smith", true},
        {"JO SMITH", "jo smith", true},
        {"Jo Smith", "Jo Smith   ", true},
        {"Jo Smithers", "Jo Smith", false},
        {"Jo Smith", "Jo Smithers", false},
        {"Jo Smith", "Jo Smit", false},
        {"Xo Smith", "Jo Smith", false},        // differs only in its first letter
        {"Jo Sxith", "Jo Smith", false},        // or in the middle
        {"Jo Smith  x", "Jo Smith", false},     // something after the blanks
        {" Jo Smith", "Jo Smith", false},       // leading blanks count
        {"J\xd6 Smith", "j\xf6 smith", false},  // only a to z change case
        {"<DELETED>", "<deleted>", true},
        {"", "", true},
        {"Bartholomew Maximilian Fitzgerald", long_name, true},
        {"Bartholomew Maximilian Fitzgeral", long_name, false},
    };
    for (const auto& c : cases) {
        // Each case runs against the blank-padded 33-character field and against the bare name;
        // both forms must give the same answer.
        const std::string field = FixedField(c.stored, 33);
        EXPECT_EQ(UserKey(c.caller).Matches(field), c.match) << c.stored << " / " << c.caller;
        EXPECT_EQ(UserKey(c.caller).Matches(c.stored), c.match) << c.stored << " / " << c.caller;
    }
}

}  // namespace
}  // namespace mx
