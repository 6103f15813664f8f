// The local console of the utilities: PC colours and cursor positions as ANSI
// sequences, raw single-key reads, CP437 shown as UTF-8 where the locale wants it, and
// plain lines when the output is not a terminal. Output goes to a file descriptor or,
// in tests, to a string; whether it is treated as a terminal is a setting.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/cp437.hpp"
#include "common/keys.hpp"
#include "common/terminal.hpp"

namespace mx {

struct ConsoleOptions {
    bool terminal = false;  // escape sequences and raw key reads; plain lines otherwise
    bool colour = true;     // colour sequences (only on a terminal; NO_COLOR clears it)
    bool utf8 = false;      // CP437 above 127 shown as UTF-8
};

// One text of a screen: where it goes, in which colour (PC colours 0-15).
struct ScreenText {
    int row;
    int column;
    int colour;
    std::string_view text;
};

class Console {
  public:
    // The settings for output on out_fd taken from the environment: a terminal when
    // out_fd is one, colour unless NO_COLOR is set, UTF-8 when LC_ALL, LC_CTYPE or
    // LANG (the first one set) names UTF-8.
    static ConsoleOptions DetectOptions(int out_fd);

    // Output to out_fd, keys from in_fd (-1: none). A terminal console restores the
    // terminal when it is destroyed, at exit, on the signals that end the program and
    // on a crash (common/terminal.hpp).
    Console(int out_fd, int in_fd, ConsoleOptions options);
    // Output appended to sink (for tests), keys from in_fd.
    Console(std::string& sink, ConsoleOptions options, int in_fd = -1);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    const ConsoleOptions& options() const { return options_; }

    void ClearScreen();
    // PC colours: foreground 0-15, background 0-7.
    void SetColour(int foreground, int background = 0);
    // Row 1-25, column 1-80.
    void MoveCursor(int row, int column);
    void ShowCursor(bool visible);
    // CP437 text at the cursor; "\n" ends the line, other control bytes are shown as
    // their glyphs (never sent as controls).
    void Print(std::string_view text);
    void PrintLine(std::string_view text = {});
    // Each text at its row and column in its colour, in table order.
    void Draw(std::span<const ScreenText> texts);
    void Flush();

    // Waits for one key; no echo, no Enter needed on a terminal.
    int ReadKey();
    // A key if one arrives within the wait (measured on the monotonic clock).
    std::optional<int> PollKey(std::chrono::milliseconds wait);

    // Puts the terminal back as it was found (colours, cursor, key mode).
    void Restore();

  private:
    void Emit(std::string_view bytes);
    void EmitText(unsigned char byte);
    void NewLine();
    void EnterRawMode();
    // Reads what the keyboard has within the wait (negative: no limit) into the decoder;
    // false on time-out, true otherwise (end_of_input_ set at the end).
    bool ReadKeys(std::chrono::milliseconds wait);

    ConsoleOptions options_;
    int out_fd_ = -1;
    std::string* sink_ = nullptr;
    int in_fd_ = -1;
    std::string buffer_;
    KeyDecoder keys_;
    Utf8ToCp437 utf8_keys_;
    bool end_of_input_ = false;
    int foreground_ = -1, background_ = -1;
    int row_ = 1, column_ = 1;  // where plain output stands
    bool cursor_hidden_ = false;
    TerminalGuard terminal_;
};

}  // namespace mx
