/*
 * Starts a program on a pseudo-terminal and plays the person at it. Whatever the program prints
 * passes through Pump into both the raw byte log and the emulated screen, and this happens only
 * inside WaitFor and Finish, so a test calls one of them before it looks at the screen.
 */
#include "tests/support/terminal_program.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace mx::test {

using namespace std::chrono_literals;

TerminalProgram::TerminalProgram(const std::string& program, const std::string& directory,
                                 const char* when) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("cannot start " + program + " on a terminal");
    if (pid_ == 0) {
        // The child leaves by _exit, so it never runs the test process's exit handlers: 126 when
        // the directory fails, 127 when the program cannot be started.
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::setenv("TERM", "xterm", 1);
        ::setenv("LANG", "C", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_CTYPE");
        ::unsetenv("NO_COLOR");
        ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
        if (when != nullptr) {
            ::execlp("faketime", "faketime", "-f", when, program.c_str(), nullptr);
        } else {
            ::execl(program.c_str(), program.c_str(), nullptr);
        }
        ::_exit(127);
    }
}

TerminalProgram::~TerminalProgram() {
    // A status below 0 means Finish has not reaped the child; once reaped, its pid must not be
    // signalled.
    if (pid_ > 0 && status_ < 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
}

bool TerminalProgram::WaitFor(std::string_view text) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        Pump(20);
        // Text may show before raw mode is on, and keys typed then could be echoed or held for a
        // newline.
        if (screen_.Dump().find(text) != std::string::npos && KeysAreRaw()) return true;
    }
    ADD_FAILURE() << "never showed \"" << text << "\":\n" << screen_.Dump();
    return false;
}

void TerminalProgram::Type(std::string_view keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

int TerminalProgram::Finish() {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        Pump(20);
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Output written just before the exit may still be in the terminal.
            Pump(0);
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
    }
    ADD_FAILURE() << "the program did not end:\n" << screen_.Dump();
    return -1;
}

bool TerminalProgram::KeysAreRaw() const {
    termios mode{};
    return ::tcgetattr(master_, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == 0;
}

bool TerminalProgram::KeysAreCooked() const {
    termios mode{};
    return ::tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) != 0 &&
           (mode.c_lflag & ECHO) != 0;
}

void TerminalProgram::Pump(int wait_ms) {
    pollfd p{master_, POLLIN, 0};
    // Only the first poll waits; later ones just drain what is ready.
    while (::poll(&p, 1, wait_ms) > 0) {
        char buffer[4096];
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        bytes_.append(buffer, static_cast<std::size_t>(n));
        screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        wait_ms = 0;
    }
}

}  // namespace mx::test
