// mx-utils itself under a pseudo-terminal: keys typed into the terminal, the screen
// read back through a terminal emulator, the files it leaves in a temporary wall.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "common/records.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/terminal_program.hpp"
#include "tests/support/vt_screen.hpp"

namespace mx::setup {
namespace {

using namespace std::chrono_literals;

// One run of build/bin/mx-utils on an 80 by 25 pseudo-terminal, started in a directory;
// with a date ("yyyy-mm-dd hh:mm:ss") the run goes under faketime.
class Utility : public test::TerminalProgram {
  public:
    // MURALIX_BIN_DIR is a string literal set by the build, joined to the name at compile time.
    // The directory matters because the utility takes its default paths from where it starts. A
    // null date leaves the real clock in use.
    explicit Utility(const std::string& directory, const char* when = nullptr)
        : TerminalProgram(MURALIX_BIN_DIR "/mx-utils", directory, when) {}
};

// resize alone does both jobs: it adds blanks to a short text and cuts a long one.
std::string Field(std::string_view text, std::size_t width) {
    std::string f(text);
    f.resize(width, ' ');
    return f;
}

// Low byte first, as the record stores its numbers: 250 gives FA 00.
std::string Int16(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

TEST(MxUtils, HelpAndVersion) {
    struct Case {
        const char* argument;
        const char* shows;
    } const cases[] = {{"--help", "Usage: mx-utils"}, {"--version", "mx-utils 1.1.0"}};
    for (const Case& c : cases) {
        std::string command = std::string(MURALIX_BIN_DIR "/mx-utils ") + c.argument;
        FILE* out = ::popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        char buffer[512] = {};
        // One byte of the buffer is held back, so at most 511 are read. The search below uses the
        // count n and needs no terminating zero.
        std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
        // pclose gives the wait status of the command, which is 0 only when it exited normally
        // with code 0.
        EXPECT_EQ(::pclose(out), 0) << c.argument;
        EXPECT_NE(std::string(buffer, n).find(c.shows), std::string::npos) << c.argument;
    }
}

TEST(MxUtils, ASaveWritesBothConfigurationFilesAlike) {
    test::TempDir wall;
    std::filesystem::create_directory(wall / "ibbs");
    // The program names its directory with links resolved, so the expected texts need the resolved
    // form too. A path typed by the test is shown as typed, which is why the save message below
    // mixes here with wall.
    const std::string here = std::filesystem::canonical(wall.path()).string();
    Utility utility(wall.path());
    // Each wait makes sure that the program has reached the prompt before the next keys go out.
    // ASSERT ends the test on a timeout, since the later keys would land in the wrong place.
    ASSERT_TRUE(utility.WaitFor("(Q) Quit Setup"));
    utility.Type("c");
    ASSERT_TRUE(utility.WaitFor("MURALIX IBBS Configuration."));
    // A first run offers the layout under the directory it was started in.
    EXPECT_EQ(utility.screen().Row(5), "(C) Muralix Path: " + here);
    EXPECT_EQ(utility.screen().Row(6), "(D) IBBS Path: " + here + "/ibbs");
    utility.Type("a\r");
    ASSERT_TRUE(utility.WaitFor("Your Network Address :  ?"));
    utility.Type("2:250/160\r");
    ASSERT_TRUE(utility.WaitFor("(A) Your Network Address: 2:250/160"));
    utility.Type("d\r");
    ASSERT_TRUE(utility.WaitFor("Full Path to MXL-IBBS"));
    // These keys are sent in one go and wait in the terminal until they are read: the path, L with
    // the board's name, then Q to save. Only the message after the save is waited for.
    utility.Type(wall / "ibbs" + "\rl\rThe Fish Tank\rq\r");
    ASSERT_TRUE(utility.WaitFor("Press Any Key to Exit"));
    std::string shown = utility.screen().Dump();
    std::erase(shown, '\n');
    EXPECT_NE(
        shown.find("Saved " + here + "/MURALIX.CFG and " + (wall / "ibbs") + "/MXL-IBBS.CFG."),
        std::string::npos)
        << utility.screen().Dump();
    utility.Type(" ");
    ASSERT_TRUE(utility.WaitFor("(R) RESET all MURALIX files"));
    utility.Type("Q");
    // The files are read only after the program has ended with status 0.
    EXPECT_EQ(utility.Finish(), 0);
    EXPECT_TRUE(utility.KeysAreCooked()) << "the terminal is given back";

    std::string saved = wall.Read("MURALIX.CFG");
    ASSERT_EQ(saved.size(), 512u);
    EXPECT_EQ(wall.Read("ibbs/MXL-IBBS.CFG"), saved);
    EXPECT_EQ(saved.substr(0, 35), Field("2:250/160", 35));
    EXPECT_EQ(saved.substr(433, 6), Int16(2) + Int16(250) + Int16(160));
    EXPECT_EQ(saved.substr(474, 34), Field("The Fish Tank", 34));
}

// make is called with 1 to count, and the encoded records are joined with nothing between them, so
// the file holds count times the record size. With auto the same helper serves User and Quote.
std::string Records(int count, auto make) {
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += make(i).Encode();
    return bytes;
}

UserRecord User(int i) {
    UserRecord user;
    user.name = "Caller " + std::to_string(i);
    user.first_date = user.last_date = "01-10-1998";
    user.last_time = "12:00";
    return user;
}

QuoteRecord Quote(int i) {
    QuoteRecord quote;
    quote.text = "Line " + std::to_string(i);
    quote.posted_by = "Caller";
    quote.posted_at = "Board";
    quote.posted_on = "01-10-1998";
    return quote;
}

TEST(MxUtils, AResetByTheRecordCounts) {
    test::TempDir wall;
    wall.Write("PLAYER.DAT", Records(1, User));    // one record: deleted
    wall.Write("MURALIX.DAT", Records(3, Quote));  // three: the welcome quote alone
    wall.Write("MURALIX.EXP", Records(2, Quote));
    wall.Write("MURALIX.TTT", std::string(37 * 10, 'x'));
    wall.Write("MURALIX.CFG", std::string(512, ' '));
    // The date is fixed because the welcome quote carries the day of the reset, checked below as
    // 02-15-1998.
    Utility utility(wall.path(), "1998-02-15 21:30:05");
    ASSERT_TRUE(utility.WaitFor("(Q) Quit Setup"));
    utility.Type("r");
    ASSERT_TRUE(utility.WaitFor("Do You Want to Reset the Wall (Y/N)"));
    // Enter is neither Y nor N and must not answer the question; the "y" after it does.
    utility.Type("\ry");
    ASSERT_TRUE(utility.WaitFor("Press Any Key to Exit"));
    EXPECT_NE(utility.screen().Dump().find("MURALIX has been Reset"), std::string::npos);
    utility.Type(" ");
    ASSERT_TRUE(utility.WaitFor("(Q) Quit Setup"));

    EXPECT_FALSE(wall.Exists("PLAYER.DAT"));
    std::string quotes = wall.Read("MURALIX.DAT");
    // 143 bytes are one quote record, so all three old quotes are gone and only the welcome is
    // left.
    ASSERT_EQ(quotes.size(), 143u);
    EXPECT_EQ(quotes.substr(0, 60), Field("Welcome to MURALIX... an InterBBS Grafitti Wall", 60));
    EXPECT_EQ(quotes.substr(62, 35), Field("MXL-UTIL", 35));
    EXPECT_EQ(quotes.substr(132, 10), "02-15-1998");
    EXPECT_FALSE(wall.Exists("MURALIX.EXP"));
    EXPECT_FALSE(wall.Exists("MURALIX.TTT"));
    // The configuration is no part of a reset. Blanks are enough here, as only its bytes being
    // unchanged matters.
    EXPECT_EQ(wall.Read("MURALIX.CFG"), std::string(512, ' '));

    // The second reset deletes the one-record quote database the first one left.
    utility.Type("ry");
    ASSERT_TRUE(utility.WaitFor("Press Any Key to Exit"));
    // The blank leaves the message and the "q" then quits from the menu.
    utility.Type(" q");
    EXPECT_EQ(utility.Finish(), 0);
    EXPECT_FALSE(wall.Exists("MURALIX.DAT"));
}

TEST(MxUtils, MarkingUsersOneAndThreeOfFourLeavesTwoAndFour) {
    test::TempDir wall;
    wall.Write("PLAYER.DAT", Records(4, User));
    Utility utility(wall.path());
    ASSERT_TRUE(utility.WaitFor("(Q) Quit Setup"));
    utility.Type("u");
    ASSERT_TRUE(utility.WaitFor("Caller 1"));
    utility.Type("d");
    ASSERT_TRUE(utility.WaitFor("<DELETED>"));
    // Each "]" goes one user forward, so two of them lead from the first user to the third.
    utility.Type("]]");
    ASSERT_TRUE(utility.WaitFor("Caller 3"));
    utility.Type("D");
    ASSERT_TRUE(utility.WaitFor("<DELETED>"));
    // Marking alone removes nobody; the file is packed when the user list is left.
    utility.Type("q");
    ASSERT_TRUE(utility.WaitFor("Press Any Key to Exit"));
    EXPECT_NE(utility.screen().Dump().find("Finished Packing Data Files"), std::string::npos);
    utility.Type(" q");
    EXPECT_EQ(utility.Finish(), 0);

    std::string users = wall.Read("PLAYER.DAT");
    ASSERT_EQ(users.size(), 2 * UserRecord::kSize);
    // The two users left keep their order and their bytes; packing only closes the gaps.
    EXPECT_EQ(users, User(2).Encode() + User(4).Encode());
}

TEST(MxUtils, CtrlCGivesTheTerminalBack) {
    test::TempDir wall;
    Utility utility(wall.path());
    ASSERT_TRUE(utility.WaitFor("(Q) Quit Setup"));
    utility.Type("c");
    ASSERT_TRUE(utility.WaitFor("Option:"));
    // This is the byte that Ctrl-C sends, typed while the editor waits for an option. The expected
    // status is 128 + 2 = 130.
    utility.Type("\x03");
    EXPECT_EQ(utility.Finish(), 128 + SIGINT);
    EXPECT_TRUE(utility.KeysAreCooked());
    EXPECT_NE(utility.bytes().rfind("\x1b[0m"), std::string::npos) << "colours reset";
    EXPECT_FALSE(wall.Exists("MURALIX.CFG")) << "nothing saved";
}

TEST(MxUtils, AFailedSaveIsReportedAndTheMenuComesBack) {
    test::TempDir wall;
    Utility utility(wall.path());
    ASSERT_TRUE(utility.WaitFor("(Q) Quit Setup"));
    utility.Type("c");
    ASSERT_TRUE(utility.WaitFor("Option:"));
    // The directory "missing" is never made. The editor still stores the path, so the failure
    // comes only at Q.
    utility.Type("d\r" + (wall / "missing") + "\rq\r");
    ASSERT_TRUE(utility.WaitFor("Press Any Key to Exit"));
    // The line names the file and the reason (it may wrap at column 80).
    std::string shown = utility.screen().Dump();
    std::erase(shown, '\n');
    EXPECT_NE(shown.find("cannot write " + (wall / "missing") +
                         "/MXL-IBBS.CFG: No such file or directory"),
              std::string::npos)
        << utility.screen().Dump();
    EXPECT_EQ(utility.screen().Row(1), "MURALIX IBBS Configuration.") << "nothing scrolled away";
    utility.Type("x");
    ASSERT_TRUE(utility.WaitFor("(Q) Quit Setup"));
    utility.Type("q");
    EXPECT_EQ(utility.Finish(), 0);
    // The wall's own file is written before the IBBS one, so it is complete even though the save
    // was reported as failed.
    EXPECT_EQ(wall.Read("MURALIX.CFG").size(), 512u);
}

}  // namespace
}  // namespace mx::setup
