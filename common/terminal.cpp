/*
 * Switches a terminal to single-key input and keeps what must be undone in one process-wide
 * record, so that exit() and the signal handler can undo it without reaching the guard object.
 * Watch claims the record for a guard and installs the hooks; ResetOnExit and MakeRaw then fill in
 * its fields. PutBackNow acts on the flags that are up, and Restore lowers them if the guard still
 * owns the record.
 */
#include "common/terminal.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "common/errors.hpp"

namespace mx {

namespace {

constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                  SIGSEGV, SIGBUS,  SIGFPE, SIGILL};

// What the exit and signal paths put back; only plain stores, read from a handler.
struct Watched {
    const TerminalGuard* owner = nullptr;
    volatile sig_atomic_t raw = 0;
    int in_fd = -1;
    termios saved{};
    volatile sig_atomic_t reset = 0;
    int out_fd = -1;
    const char* reset_bytes = nullptr;
    std::size_t reset_length = 0;
};
Watched g_watched;
bool g_hooked = false;

// Async-signal-safe: only write and tcsetattr.
void PutBackNow() {
    if (g_watched.reset) {
        // Lowered first, so a signal that lands during the write, or a later exit path, does not
        // send the bytes again.
        g_watched.reset = 0;
        std::size_t done = 0;
        while (done < g_watched.reset_length) {
            const ssize_t n = ::write(g_watched.out_fd, g_watched.reset_bytes + done,
                                      g_watched.reset_length - done);
            if (n <= 0 && errno != EINTR) break;  // nowhere left to tell
            if (n > 0) done += static_cast<std::size_t>(n);
        }
    }
    if (g_watched.raw) {
        g_watched.raw = 0;
        ::tcsetattr(g_watched.in_fd, TCSANOW, &g_watched.saved);
    }
}

// Installed with SA_RESETHAND: the signal's default action ends the program once the
// handler returns.
void OnEndingSignal(int signal_number) {
    PutBackNow();
    ::raise(signal_number);
}

void Hook() {
    if (g_hooked) return;
    g_hooked = true;
    std::atexit(PutBackNow);
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal_number : kEndingSignals) {
        struct sigaction old {};
        if (::sigaction(signal_number, nullptr, &old) != 0) continue;
        if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL)
            ::sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace

void TerminalGuard::Watch() {
    Hook();
    // Another guard's flags belong to its own descriptors, so they are dropped; the same guard
    // keeps its flags, so ResetOnExit followed by MakeRaw arms both steps.
    if (g_watched.owner != this) {
        g_watched.reset = 0;
        g_watched.raw = 0;
        g_watched.owner = this;
    }
    watched_ = true;
}

void TerminalGuard::ResetOnExit(int out_fd, std::string_view reset) {
    Watch();
    g_watched.out_fd = out_fd;
    g_watched.reset_bytes = reset.data();
    g_watched.reset_length = reset.size();
    g_watched.reset = out_fd >= 0 ? 1 : 0;
}

bool TerminalGuard::MakeRaw(int in_fd, RawMode mode) {
    // A second save would record the raw state as the one to return to.
    if (raw_) return true;
    if (in_fd < 0 || ::isatty(in_fd) != 1) return false;
    termios t{};
    if (::tcgetattr(in_fd, &t) != 0) throw FileError("set up", "the keyboard", errno);
    in_fd_ = in_fd;
    saved_ = t;
    Watch();
    g_watched.in_fd = in_fd;
    g_watched.saved = t;
    // Raised before the switch, so a signal between the two still finds the saved settings.
    g_watched.raw = 1;
    if (mode == RawMode::kFull) {
        ::cfmakeraw(&t);
    } else {
        // ISIG stays as it was, so Ctrl-C can still interrupt. Without IXON and ICRNL, Ctrl-S
        // arrives as a key and Enter as 13.
        t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
        t.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR));
    }
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(in_fd, TCSANOW, &t) != 0) {
        const int e = errno;
        g_watched.raw = 0;
        throw FileError("set up", "the keyboard", e);
    }
    raw_ = true;
    return true;
}

void TerminalGuard::Restore() {
    // A guard that lost the record to a newer one must not lower that one's flags; its own
    // terminal still goes back below, from saved_.
    if (watched_ && g_watched.owner == this) {
        g_watched.reset = 0;
        g_watched.raw = 0;
        g_watched.owner = nullptr;
    }
    watched_ = false;
    if (raw_) {
        ::tcsetattr(in_fd_, TCSANOW, &saved_);
        raw_ = false;
    }
}

}  // namespace mx
