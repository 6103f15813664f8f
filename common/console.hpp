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

namespace mx {

// Keys: a byte 0-255 is a CP437 character (Enter is 13, Backspace 8, Escape 27);
// cursor and function keys are 256 plus their PC scan code.
namespace key {
inline constexpr int kEnter = 13;
inline constexpr int kBackspace = 8;
inline constexpr int kEscape = 27;
inline constexpr int kF1 = 256 + 59;  // F2 to F10 follow in order
inline constexpr int kF10 = 256 + 68;
inline constexpr int kHome = 256 + 71;
inline constexpr int kUp = 256 + 72;
inline constexpr int kPageUp = 256 + 73;
inline constexpr int kLeft = 256 + 75;
inline constexpr int kRight = 256 + 77;
inline constexpr int kEnd = 256 + 79;
inline constexpr int kDown = 256 + 80;
inline constexpr int kPageDown = 256 + 81;
inline constexpr int kInsert = 256 + 82;
inline constexpr int kDelete = 256 + 83;
// ReadKey at end of input (the keyboard closed).
inline constexpr int kEndOfInput = -1;
}  // namespace key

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
    // terminal when it is destroyed, at exit and on SIGINT/SIGTERM.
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
    std::optional<int> ReadByte(std::chrono::milliseconds wait);
    int DecodeEscape();
    int DecodeUtf8(unsigned char lead);

    ConsoleOptions options_;
    int out_fd_ = -1;
    std::string* sink_ = nullptr;
    int in_fd_ = -1;
    std::string buffer_;
    std::string pending_input_;
    int foreground_ = -1, background_ = -1;
    int row_ = 1, column_ = 1;  // where plain output stands
    bool raw_ = false;
    bool last_was_cr_ = false;
    bool cursor_hidden_ = false;
    bool restorer_installed_ = false;
};

}  // namespace mx
