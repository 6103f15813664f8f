/*
 * Drives the raw-mode guard against pseudo-terminals and reads the mode back from the slave side
 * with Raw(). The crash test forks, because a process that dies of a signal can be examined only
 * from outside. The other test stays in one process and tries a pipe first, then a pty.
 */
#include "common/terminal.hpp"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace mx {
namespace {

bool Raw(int fd) {
    termios t{};
    ::tcgetattr(fd, &t);
    return (t.c_lflag & (ICANON | ECHO)) == 0;
}

volatile sig_atomic_t g_hangups = 0;

// In a child: the program's own SIGHUP handler keeps the terminal raw; a crash puts it
// back before the program dies of it.
TEST(Terminal, ACrashRestoresAndTheProgramsOwnHandlerIsLeftAlone) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGHUP, [](int) { g_hangups = g_hangups + 1; });
        TerminalGuard guard;
        if (!guard.MakeRaw(slave, RawMode::kFull)) ::_exit(10);
        ::raise(SIGHUP);
        // Exit codes 10, 11 and 12 name the step that went wrong; the parent prints the code when
        // the child did not die of a signal.
        if (g_hangups != 1 || !Raw(slave)) ::_exit(11);
        ::raise(SIGFPE);
        ::_exit(12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGFPE);
    // The parent still holds the slave open, so the child's final settings can be read here.
    EXPECT_FALSE(Raw(slave));
    ::close(master);
    ::close(slave);
}

TEST(Terminal, NotATerminalIsLeftAloneAndRestoreIsSafeTwice) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    TerminalGuard guard;
    EXPECT_FALSE(guard.MakeRaw(fds[0], RawMode::kKeys));
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(guard.MakeRaw(slave, RawMode::kKeys));
    EXPECT_TRUE(Raw(slave));
    guard.Restore();
    guard.Restore();
    EXPECT_FALSE(Raw(slave));
    for (int fd : {fds[0], fds[1], master, slave}) ::close(fd);
}

}  // namespace
}  // namespace mx
