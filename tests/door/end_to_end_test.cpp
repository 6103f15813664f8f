// The door program itself, started as a BBS starts it: a DOOR32.SYS for a stdio door in
// a temporary wall directory, the caller's keys on stdin, the screen on stdout. Closing
// stdin drops the carrier. The clock is set with faketime.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx::door {
namespace {

// Result of one run: status is the exit code, or -1 when the door did not end by exiting, for
// example on a signal; output is the raw stdout with its escape sequences.
struct DoorRun {
    int status = -1;
    std::string output;
};

class DoorProgramTest : public ::testing::Test {
  protected:
    // The door is given one directory for everything, so the screens are copied flat beside the
    // data files. The configuration is only prepared here; Door writes it, which lets a test
    // change config first.
    DoorProgramTest() {
        config.logs_path = dir.path();
        config.bbs_name = "Test Board";
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(MURALIX_SOURCE_DIR) + "/screens")) {
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
        }
    }

    void WriteDropFile(const std::string& caller) {
        // The leading 0 and -1 say there is no line handle, so this door talks over stdin and
        // stdout. The socket test below writes 2 and a descriptor number instead.
        dir.Write("DOOR32.SYS", "0\r\n-1\r\n38400\r\nTest BBS 1.0\r\n1\r\n" + caller +
                                    "\r\njs\r\n50\r\n45\r\n1\r\n1\r\n");
    }

    // Runs the door with the keys as the caller's whole input.
    DoorRun Door(const std::string& keys, const std::string& caller = "Jo Smith") {
        // Written on every run, so changes a test made to config after construction reach the
        // door.
        if (write_config) dir.Write("MURALIX.CFG", config.Encode());
        WriteDropFile(caller);
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        const pid_t pid = ::fork();
        // The child puts the pipe ends on stdin and stdout, then closes the ends that belong to
        // the test. If it kept in[1] open, its own stdin would never reach end of file and the
        // carrier would never drop.
        if (pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            // Stderr goes to a file, so messages there cannot mix with the screen bytes in output
            // and a test can check the two apart.
            const int err = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT, 0644);
            ::dup2(err, 2);
            ::close(in[1]);
            ::close(out[0]);
            // The drop file is passed by bare name, so the wall directory has to be the current
            // one. _exit ends the forked copy without running the test process's exit handlers;
            // 126 and 127 tell a failed chdir from a failed exec.
            if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
            ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
            // A plain date after -f holds the clock still at that second, which is why tests can
            // expect exact times in the log. The monotonic clock is left real so that timeouts
            // still elapse.
            const std::string program = std::string(MURALIX_BIN_DIR) + "/muralix";
            ::execlp("faketime", "faketime", "-f", "1998-03-07 21:07:45", program.c_str(),
                     drop_argument.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::signal(SIGPIPE, SIG_IGN);
        // All keys are written before any output is read, which works because they are few enough
        // for the pipe's buffer. SIGPIPE is ignored after the fork, so a door that ended early
        // makes this write fail rather than killing the test, and the child does not inherit the
        // setting.
        const ssize_t written = ::write(in[1], keys.data(), keys.size());
        EXPECT_EQ(written, static_cast<ssize_t>(keys.size()));
        ::close(in[1]);  // end of input: the carrier drops once the keys are used up
        DoorRun run;
        char buffer[4096];
        // Read to end of file before waiting for the child: a door with more output than the pipe
        // holds would block in its write, and waitpid would then never return. The end is seen
        // only because the parent closed its own copy of out[1].
        for (;;) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    // Works for record types with a kSize and a static Decode, and returns the records in file
    // order.
    template <typename Record>
    std::vector<Record> Records(const std::string& name) const {
        std::vector<Record> out;
        const std::string bytes = dir.Read(name);
        // Only whole records are decoded; a shorter remainder at the end of the file is left out.
        for (std::size_t at = 0; at + Record::kSize <= bytes.size(); at += Record::kSize) {
            out.push_back(Record::Decode(bytes.substr(at, Record::kSize)));
        }
        return out;
    }

    std::vector<std::string> LogLines() const { return mx::SplitLines(dir.Read("MURALIX.LOG")); }

    mx::test::TempDir dir;
    mx::ConfigRecord config = mx::ConfigRecord::Defaults();
    // Set to false to start the door without MURALIX.CFG.
    bool write_config = true;
    // The name given to the door on its command line. The file itself is written as DOOR32.SYS
    // whatever this says, so another name here points the door at a file that does not exist.
    std::string drop_argument = "DOOR32.SYS";
};

// Everything that arrives on fd within the wait, until it is closed or quiet.
std::string Drain(int fd, int quiet_ms) {
    std::string got;
    pollfd p{fd, POLLIN, 0};
    char buffer[4096];
    // The wait starts afresh after each chunk, so quiet_ms limits the silence and not the total
    // time. A closed far end also wakes poll; read then gives 0, or an error on a terminal, and
    // the loop ends.
    while (::poll(&p, 1, quiet_ms) == 1) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// A caller on a socket: the sysop's copy of the screen goes to stdout only when that is
// a terminal; a host that collects stdout in its log gets nothing of the caller's screen.
TEST_F(DoorProgramTest, OnASocketTheLocalCopyOfTheScreenGoesOnlyToATerminal) {
    dir.Write("MURALIX.CFG", config.Encode());
    // Both rounds use the same directory, so the second one starts with the files the first left
    // behind.
    for (const bool terminal : {false, true}) {
        int caller[2], local[2];
        // Close-on-exec keeps the test's ends out of the door. If the door held a copy of
        // caller[1], closing it here would not hang up the line.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, caller), 0);
        if (terminal) {
            // openpty fills local in the same order as pipe, reading side first, so the code after
            // this branch serves both rounds.
            ASSERT_EQ(::openpty(&local[0], &local[1], nullptr, nullptr, nullptr), 0);
        } else {
            ASSERT_EQ(::pipe(local), 0);
        }
        // dup gives a descriptor without the close-on-exec flag, and fork keeps its number, so the
        // number written to the drop file is still valid inside the door.
        const int door_end = ::dup(caller[0]);  // without close-on-exec: the door's line
        dir.Write("DOOR32.SYS", "2\r\n" + std::to_string(door_end) +
                                    "\r\n38400\r\nTest BBS 1.0\r\n1\r\nJo Smith\r\njs\r\n50\r\n"
                                    "45\r\n1\r\n1\r\n");
        const pid_t pid = ::fork();
        if (pid == 0) {
            // With nothing to read on stdin, keys can reach the door only through the socket.
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(local[1], 1);
            ::dup2(::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT, 0644), 2);
            if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
            const std::string program = std::string(MURALIX_BIN_DIR) + "/muralix";
            ::execl(program.c_str(), program.c_str(), "DOOR32.SYS", nullptr);
            ::_exit(127);
        }
        ::close(door_end);
        ::close(caller[0]);
        ::close(local[1]);
        // Half a second of silence is taken to mean that the door is waiting for a key. Enter then
        // moves it on, and both parts are joined, so the text may appear in either.
        std::string seen = Drain(caller[1], 500);
        ASSERT_EQ(::write(caller[1], "\r", 1), 1);
        seen += Drain(caller[1], 500);
        ::close(caller[1]);  // the caller hangs up
        // Read before waitpid, so a door still writing its local copy is not left blocked on a
        // full buffer.
        const std::string copy = Drain(local[0], 1000);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(local[0]);
        EXPECT_EQ(WEXITSTATUS(status), 0) << dir.Read("stderr.txt");
        EXPECT_NE(seen.find("wall of fame"), std::string::npos) << "the caller's screen";
        if (terminal) {
            EXPECT_NE(copy.find("wall of fame"), std::string::npos) << "the sysop's copy";
            EXPECT_NE(copy.find("Jo Smith"), std::string::npos) << "the status line";
        } else {
            EXPECT_EQ(copy, "") << "nothing of the caller's screen on a stdout that is no terminal";
        }
    }
}

// The keys end after S, so the run also shows that a carrier loss right after saving still gives
// exit code 0 and the closing log line.
TEST_F(DoorProgramTest, FirstVisitPostsAThreeLineQuote) {
    config.multiline_flag = mx::ConfigRecord::kOn;
    const auto run = Door(
        "\r"  // title
        "A"
        "The first line\r"
        "the second line\r"
        "the third line\r"
        "5"
        "S");
    EXPECT_EQ(run.status, 0);

    const auto quotes = Records<mx::QuoteRecord>("MURALIX.DAT");
    ASSERT_EQ(quotes.size(), 3u);
    const char* texts[] = {"the third line", "the second line", "The first line"};
    // Y says that the next record belongs to the same post. The last line typed is stored first,
    // so the first line typed ends the post with N.
    const char flags[] = {'Y', 'Y', 'N'};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mx::TrimRight(quotes[i].text), texts[i]);
        EXPECT_EQ(quotes[i].continuation, flags[i]);
        // Colour keys 1 to 8 stand for colours 8 to 15, so key 5 gives 12.
        EXPECT_EQ(quotes[i].colour, 12);
        EXPECT_EQ(mx::TrimRight(quotes[i].posted_by), "Jo Smith");
        EXPECT_EQ(mx::TrimRight(quotes[i].posted_at), "Test Board");
        EXPECT_EQ(quotes[i].posted_on, "03-07-1998");
        EXPECT_EQ(quotes[i].author_twitted, 'N');
    }
    // Both files were absent at the start, so after one post they hold the same bytes.
    EXPECT_EQ(dir.Read("MURALIX.EXP"), dir.Read("MURALIX.DAT"));

    const auto log = LogLines();
    // A separator, the entry line, three quotes in stored order and the exit line.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], std::string(71, '='));
    EXPECT_EQ(log[1], "> JO SMITH Entered MURALIX on 03-07-1998 at 21:07:45");
    EXPECT_EQ(log[2], "# the third line");
    EXPECT_EQ(log[3], "# the second line");
    EXPECT_EQ(log[4], "# The first line");
    // Compared up to the hour only; 31 characters end just after "21".
    EXPECT_EQ(log[5].substr(0, 31), "> JO SMITH Exited MURALIX at 21");
}

TEST_F(DoorProgramTest, TheFilterTwitsAPoster) {
    config.auto_twit_flag = mx::ConfigRecord::kOn;
    dir.Write("MURALIX.BAD", "darn\r\n\r\n");  // the blank line must not twit everyone
    const auto run = Door(
        "\r\r"
        "A"
        "you darn fool\r"
        "4"
        "S");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("-=< Welcome to MURALIX >=-"), std::string::npos);

    const auto users = Records<mx::UserRecord>("PLAYER.DAT");
    ASSERT_EQ(users.size(), 1u);
    // The twit mark lands in two places: the caller's own record, and the quote that caused it.
    EXPECT_EQ(users[0].twit_flag, 'Y');
    const auto quotes = Records<mx::QuoteRecord>("MURALIX.DAT");
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(mx::TrimRight(quotes[0].text), "you **** fool");
    EXPECT_EQ(quotes[0].author_twitted, 'Y');
    EXPECT_EQ(dir.Read("MURALIX.EXP"), dir.Read("MURALIX.DAT"));
    // The log keeps the words as typed, while the wall gets the asterisks.
    const auto log = LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "# you darn fool"), log.end());
}

TEST_F(DoorProgramTest, ALockedOutCallerGetsNoRecordAndNoLog) {
    // The caller is second in the list and in capitals, so the match has to go past the first line
    // and ignore letter case.
    dir.Write("MURALIX.BUS", "Some One Else\r\nJO SMITH\r\n");
    const auto run = Door("\r");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("The Sysop has denied you Access to this Grafitti Wall."),
              std::string::npos);
    // The refusal has to come before the caller's record is stored and the log opened, or one of
    // these files would exist.
    EXPECT_TRUE(mx::IsAbsent(dir / "PLAYER.DAT"));
    EXPECT_TRUE(mx::IsAbsent(dir / "MURALIX.LOG"));
}

TEST_F(DoorProgramTest, PagesATwentyLineWallAndQuits) {
    std::string wall;
    for (int i = 1; i <= 20; ++i) {
        mx::QuoteRecord q;
        // Two digits for every number, so that a search for "quote 01" cannot hit part of another
        // quote, as "quote 1" would in "quote 10".
        q.text = "quote " + std::string(i < 10 ? "0" : "") + std::to_string(i);
        q.colour = 10;
        q.posted_by = "Ann Other";
        q.posted_at = "Far Board";
        q.posted_on = "03-01-1998";
        wall += q.Encode();
    }
    dir.Write("MURALIX.DAT", wall);
    const auto run = Door("\rMQ");
    EXPECT_EQ(run.status, 0);
    const auto first = run.output.find("quote 20");
    const auto oldest = run.output.find("quote 01");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(oldest, std::string::npos);
    // The wall is shown from the end of the file backwards: the record written first comes out
    // last, and only once.
    EXPECT_GT(oldest, run.output.find("quote 02"));
    EXPECT_EQ(run.output.find("quote 01", oldest + 1), std::string::npos);
    EXPECT_NE(run.output.find("Thank You For Using MURALIX"), std::string::npos);
    EXPECT_EQ(LogLines().back().substr(0, 28), "> JO SMITH Exited MURALIX at");
}

TEST_F(DoorProgramTest, CarrierLossLeavesTheExitedLineAndTheUpdatedRecord) {
    mx::UserRecord old;
    old.name = "Jo Smith";
    // Both dates start out equal, so the checks below can tell the one that must move from the one
    // that must stay.
    old.first_date = old.last_date = "01-15-1998";
    old.last_time = "08:30";
    old.twit_count = 2;
    dir.Write("PLAYER.DAT", old.Encode());
    // Enter passes the title and the input ends there, so the door leaves by carrier loss and not
    // by Q. That is why no farewell text may appear.
    const auto run = Door("\r");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find("Thank You For Using MURALIX"), std::string::npos);
    const auto users = Records<mx::UserRecord>("PLAYER.DAT");
    // Still one record: the caller was found and updated in place. The time is kept without
    // seconds, 21:07:45 becoming 21:07.
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].first_date, "01-15-1998");
    EXPECT_EQ(users[0].last_date, "03-07-1998");
    EXPECT_EQ(users[0].last_time, "21:07");
    EXPECT_EQ(users[0].twit_count, 2);
    const auto log = LogLines();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "> JO SMITH Exited MURALIX at 21:07:45");
}

TEST_F(DoorProgramTest, AMissingConfigurationEndsWithAMessageAndAFailure) {
    write_config = false;
    const auto run = Door("\r");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("MURALIX.CFG is missing"), std::string::npos);
    // The door stops before it looks up the caller, so no player file is made.
    EXPECT_FALSE(dir.Exists("PLAYER.DAT"));
}

TEST_F(DoorProgramTest, AMissingDropFileIsReportedOnTheScreenAndToStderr) {
    // DOOR32.SYS is still in the directory, so this also shows that the door does not fall back to
    // it.
    drop_argument = "NODE7.SYS";
    const auto run = Door("\r");
    const std::string message = "ERROR: NODE7.SYS not found or BBS type not recognized.";
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    EXPECT_NE(dir.Read("stderr.txt").find(message), std::string::npos);
    EXPECT_FALSE(dir.Exists("PLAYER.DAT"));
}

}  // namespace
}  // namespace mx::door
