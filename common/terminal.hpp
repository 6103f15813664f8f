// The terminal a program reads keys from, switched to single keys and always given back
// as it was found: by its owner, at exit(), on a signal that ends the program (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGABRT) and on a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL).
// A signal the program handles or ignores itself is left to it (the door kit takes
// SIGHUP as a dropped carrier). The console and the door kit's lines both use it.
#pragma once

#include <termios.h>

#include <string_view>

namespace mx {

enum class RawMode {
    kKeys,  // single keys without echo; Ctrl-C still interrupts (the local utilities)
    kFull,  // every byte as typed and output left alone (a caller's line)
};

// Holds one terminal for a scope. Only one is watched by the exit and signal paths at
// a time: the one that took the terminal last.
class TerminalGuard {
  public:
    TerminalGuard() = default;
    ~TerminalGuard() { Restore(); }
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;

    // From now on every way out of the program writes reset to out_fd (colours and
    // cursor back). reset must outlive the guard (a literal).
    void ResetOnExit(int out_fd, std::string_view reset);
    // Switches the terminal on in_fd to mode. False, and nothing done, when in_fd is not
    // a terminal; throws FileError when the terminal refuses.
    bool MakeRaw(int in_fd, RawMode mode);
    bool raw() const { return raw_; }
    // The key mode put back and the exit paths released. The reset bytes are not
    // written here: the owner sends them with its own output. Safe to call twice.
    void Restore();

  private:
    void Watch();
    int in_fd_ = -1;
    termios saved_{};
    bool raw_ = false;
    bool watched_ = false;
};

}  // namespace mx
