/*
 * Runs the nightly maintenance as a whole and checks the log, the totals, the screen and the files
 * it leaves. RunMaintenance gets a console, a clock and the path of the configuration, which tells
 * it where the wall and the logs are, so the configuration must be written first. Two tests stop
 * the run early, with a short configuration and with a missing wall directory, and check how far
 * it got. The last test calls the quote phase directly over a pipe, because there the moment at
 * which text is written matters.
 */
#include "maint/run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/config.hpp"
#include "common/errors.hpp"
#include "maint/quote_expiry.hpp"
#include "tests/maint/wall.hpp"
#include "tests/support/fixed_clock.hpp"

namespace mx::maint {
namespace {

// On this date a record dated 01-15-1998 falls due, while one dated 01-01-1998 does not, as its
// day differs.
const DateTime kFeb15{1998, 2, 15, 10, 0, 0};

TEST(RunMaintenance, AppendsToTheLogAndKeepsTheDoorsLines) {
    test::Wall wall;
    wall.dir.Write("MURALIX.LOG", "door line\r\n");
    std::string screen;
    Console console(screen, ConsoleOptions{});
    FixedClock clock(kFeb15);
    RunMaintenance(console, clock, wall.Path("MURALIX.CFG"));
    const std::string log = wall.dir.Read("MURALIX.LOG");
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // log begins with the old line followed by the separator.
    EXPECT_EQ(log.rfind("door line\r\n" + std::string(kLogSeparator) + "\r\n", 0), 0u) << log;
}

// B and C carry the same due date, yet one user is deleted. Two twits are counted although only A
// has the flag 'Y', and both appear in the updated and the new total.
TEST(RunMaintenance, CountsEveryNewTwitInBothCounters) {
    test::Wall wall;
    wall.Users({test::User("A", "01-01-1998", 'Y'), test::User("B", "01-15-1998", ' '),
                test::User("C", "01-15-1998", 'N')});
    std::string screen;
    Console console(screen, ConsoleOptions{});
    FixedClock clock(kFeb15);
    MaintenanceTotals totals = RunMaintenance(console, clock, wall.Path("MURALIX.CFG"));
    EXPECT_EQ(totals.users_deleted, 1);
    EXPECT_EQ(totals.twitted_users_updated, 2);
    EXPECT_EQ(totals.new_twitted_users, 2);
    EXPECT_EQ(totals.quotes_deleted, 0);
}

TEST(RunMaintenance, ShortConfigurationStopsBeforeTouchingAnything) {
    for (std::size_t size : {0u, 1u, 100u, 511u}) {
        mx::test::TempDir dir;
        ConfigRecord config = ConfigRecord::Defaults();
        config.wall_path = dir.path();
        config.logs_path = dir.path();
        dir.Write("MURALIX.CFG", config.Encode().substr(0, size));
        std::string screen;
        Console console(screen, ConsoleOptions{});
        FixedClock clock(kFeb15);
        // ADD_FAILURE lets the loop go on to the remaining sizes, and the catch block is needed
        // because the message is checked as well as the type.
        try {
            RunMaintenance(console, clock, dir / "MURALIX.CFG");
            ADD_FAILURE() << "a " << size << "-byte configuration was accepted";
        } catch (const mx::ConfigError& stop) {
            EXPECT_NE(std::string(stop.what()).find("MURALIX.CFG"), std::string::npos);
        }
        // The configuration has to be accepted before the log is opened; otherwise a refused run
        // would already have created a file.
        EXPECT_FALSE(dir.Exists("MURALIX.LOG"));
        EXPECT_FALSE(dir.Exists("PLAYER.DAT"));
        EXPECT_FALSE(dir.Exists("MURALIX.TTT"));
    }
}

TEST(RunMaintenance, FailingFileOperationStopsWithoutTheCompletionLine) {
    test::Wall wall;
    // Only the wall path is broken. The logs path stays valid, so the start of the run can still
    // be logged before the failure.
    wall.WriteConfig(wall.dir / "no-such-directory", wall.dir.path(), 7);
    std::string screen;
    Console console(screen, ConsoleOptions{});
    FixedClock clock(kFeb15);
    try {
        RunMaintenance(console, clock, wall.Path("MURALIX.CFG"));
        FAIL() << "the run went on without its wall directory";
    } catch (const FileError& failure) {
        EXPECT_NE(failure.path().find("no-such-directory/MURALIX.DAT"), std::string::npos);
    }
    const std::string log = wall.dir.Read("MURALIX.LOG");
    EXPECT_NE(log.find("# MURALIX Maintainance Started on"), std::string::npos);
    EXPECT_EQ(log.find("Completed"), std::string::npos);
    EXPECT_EQ(screen.find("Completed"), std::string::npos);
}

// What reached the read end of the pipe so far.
std::string Drain(int fd) {
    std::string out;
    char chunk[512];
    ssize_t n;
    // On a non-blocking pipe an empty buffer makes read return -1, and a closed write end gives 0;
    // either one ends the loop.
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<std::size_t>(n));
    return out;
}

TEST(RunMaintenance, PleaseWaitIsOnTheTerminalBeforeThePackStarts) {
    test::Wall wall;
    wall.Quotes({test::Quote("old", "01-15-1998")});
    // The pack cannot open its pack file: the run stops inside the pack.
    ASSERT_EQ(::mkdir(wall.Path("MURALIX.PAK").c_str(), 0755), 0);
    int pipe_fds[2];
    // Without O_NONBLOCK the last read in Drain would hang, because the write end is still open at
    // that point.
    ASSERT_EQ(::pipe2(pipe_fds, O_NONBLOCK), 0);
    {
        Console console(pipe_fds[1], -1, ConsoleOptions{.terminal = true, .colour = false});
        ConfigRecord config = *ReadConfig(wall.Path("MURALIX.CFG"));
        TextLog log(wall.Path("MURALIX.LOG"));
        RunState run(config, "02-15-1998", log, console);
        EXPECT_THROW(RunQuotePhase(run), FileError);
        // The pipe is drained while the console still exists, so text that is flushed only when
        // the console is destroyed would not be found.
        const std::string shown = Drain(pipe_fds[0]);
        EXPECT_NE(shown.find("# Scanning For Quotes Older Than 30 Days\r\n"
                             "# Packing Quotes Database...Please Wait\r\n\r\n"),
                  std::string::npos)
            << shown;
    }
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

}  // namespace
}  // namespace mx::maint
