// A program run on an 80 by 25 pseudo-terminal, as a sysop runs the setup utility: keys
// typed into the terminal, the screen read back through a terminal emulator.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "tests/support/vt_screen.hpp"

namespace mx::test {

class TerminalProgram {
  public:
    // Starts program in directory; with a date ("yyyy-mm-dd hh:mm:ss") under faketime.
    TerminalProgram(const std::string& program, const std::string& directory,
                    const char* when = nullptr);
    ~TerminalProgram();
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;

    // Reads the screen until text shows on it and the program waits for a key (the
    // terminal in raw mode), or a few seconds pass.
    bool WaitFor(std::string_view text);
    void Type(std::string_view keys);
    // Waits for the program to end; its exit status, or 128 plus the signal.
    int Finish();

    // The pseudo-terminal's mode is shared by both ends: raw while the program reads.
    bool KeysAreRaw() const;
    bool KeysAreCooked() const;

    const VtScreen& screen() const { return screen_; }
    const std::string& bytes() const { return bytes_; }

  private:
    void Pump(int wait_ms);

    pid_t pid_ = -1;
    int master_ = -1;
    int status_ = -1;
    VtScreen screen_;
    std::string bytes_;
};

}  // namespace mx::test
