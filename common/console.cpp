/*
 * Sends text, colours and cursor moves to a terminal, a plain stream or a string, and reads keys
 * back. Output funnels through Emit, which appends to the string at once or buffers until Flush
 * writes to the descriptor. The tracked row, column and colours let plain output imitate
 * positioning and let repeated colour changes be skipped. PollKey flushes first, enters raw mode,
 * then feeds bytes from ReadKeys to the key decoder until it yields a key. Restore undoes colour,
 * cursor and raw mode, and the destructor calls it.
 */
#include "common/console.hpp"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/colours.hpp"
#include "common/cp437.hpp"
#include "common/errors.hpp"
#include "common/terminal.hpp"

namespace mx {

namespace {

// Dashes and underscores are dropped and case is folded, so "en_GB.UTF-8" is searched as
// "engb.utf8".
bool NamesUtf8(const char* value) {
    std::string v;
    for (const char* p = value; *p; ++p) {
        if (*p != '-' && *p != '_')
            v += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    return v.find("utf8") != std::string::npos;
}

constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h";

}  // namespace

// ---- Console

ConsoleOptions Console::DetectOptions(int out_fd) {
    ConsoleOptions options;
    options.terminal = ::isatty(out_fd) == 1;
    const char* no_colour = std::getenv("NO_COLOR");
    // NO_COLOR set to an empty value still leaves colour on.
    options.colour = no_colour == nullptr || *no_colour == '\0';
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            options.utf8 = NamesUtf8(value);
            // The first variable with a value decides, even against UTF-8: LC_ALL=C wins over
            // LANG=en_GB.UTF-8.
            break;
        }
    }
    return options;
}

Console::Console(int out_fd, int in_fd, ConsoleOptions options)
    : options_(options), out_fd_(out_fd), in_fd_(in_fd) {
    if (options_.terminal) terminal_.ResetOnExit(out_fd_, kResetSequence);
}

Console::Console(std::string& sink, ConsoleOptions options, int in_fd)
    : options_(options), sink_(&sink), in_fd_(in_fd) {}

Console::~Console() {
    try {
        Restore();
    } catch (...) {
        // Nothing can be reported from here; the terminal state is restored regardless.
    }
}

void Console::Restore() {
    if (options_.terminal && (foreground_ >= 0 || cursor_hidden_)) Emit(kResetSequence);
    // No colour is known after the reset, so the next SetColour emits its sequence even for the
    // colour used last.
    foreground_ = background_ = -1;
    cursor_hidden_ = false;
    Flush();
    terminal_.Restore();
}

void Console::Emit(std::string_view bytes) {
    if (sink_ != nullptr) {
        sink_->append(bytes);
        return;
    }
    buffer_.append(bytes);
    if (buffer_.size() >= 4096) Flush();
}

void Console::Flush() {
    if (sink_ != nullptr || buffer_.empty()) return;
    std::size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::write(out_fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            // Part of the buffer may already be out; dropping it keeps a later Flush, such as the
            // destructor's, from sending those bytes again.
            buffer_.clear();
            throw FileError("write", "the console", e);
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void Console::NewLine() {
    Emit(options_.terminal ? "\r\n" : "\n");
    ++row_;
    column_ = 1;
}

void Console::EmitText(unsigned char byte) {
    std::string out;
    if (options_.utf8) {
        AppendCp437GlyphUtf8(out, byte);
    } else if (byte < 32 || byte == 127 || (options_.terminal && byte >= 128 && byte < 160)) {
        // A control byte never reaches the terminal as a control; 128-159 are the
        // 8-bit controls of a terminal that is not in UTF-8 (155 is a CSI).
        out = " ";
    } else {
        out = static_cast<char>(byte);
    }
    Emit(out);
    // One byte fills one column, even when its UTF-8 glyph took several bytes.
    ++column_;
}

void Console::ClearScreen() {
    if (options_.terminal) {
        Emit("\x1b[2J\x1b[H");
    } else if (column_ > 1) {
        NewLine();
    }
    row_ = column_ = 1;
}

void Console::SetColour(int foreground, int background) {
    foreground &= 15;
    background &= 7;
    if (!options_.terminal || !options_.colour) return;
    if (foreground == foreground_ && background == background_) return;
    foreground_ = foreground;
    background_ = background;
    // Colour 12 maps to ANSI 1 and gives 91, while colour 4 gives 31; the leading 0 in the
    // sequence clears earlier attributes.
    int fg = foreground < 8 ? 30 + AnsiColour(foreground) : 90 + AnsiColour(foreground);
    Emit("\x1b[0;" + std::to_string(fg) + ";" + std::to_string(40 + AnsiColour(background)) + "m");
}

void Console::MoveCursor(int row, int column) {
    if (options_.terminal) {
        Emit("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
        row_ = row;
        column_ = column;
        return;
    }
    // Plain output cannot go back: a new row starts a new line, a column is reached
    // with blanks.
    if (row != row_ && column_ > 1) NewLine();
    // Overrides NewLine's count, so going from row 2 to row 10 costs at most one line break. A
    // column already passed on the same row is not revisited, and the text simply follows on.
    row_ = row;
    while (column_ < column) EmitText(' ');
}

void Console::ShowCursor(bool visible) {
    if (!options_.terminal) return;
    Emit(visible ? "\x1b[?25h" : "\x1b[?25l");
    cursor_hidden_ = !visible;
}

void Console::Print(std::string_view text) {
    for (char c : text) {
        if (c == '\n') {
            NewLine();
        } else {
            EmitText(static_cast<unsigned char>(c));
        }
    }
}

void Console::PrintLine(std::string_view text) {
    Print(text);
    NewLine();
}

void Console::Draw(std::span<const ScreenText> texts) {
    for (const ScreenText& t : texts) {
        MoveCursor(t.row, t.column);
        SetColour(t.colour);
        Print(t.text);
    }
}

// ---- keys

void Console::EnterRawMode() {
    if (terminal_.raw() || in_fd_ < 0) return;
    // Keys one at a time without echo; Ctrl-C still interrupts (and restores).
    if (!terminal_.MakeRaw(in_fd_, RawMode::kKeys)) return;
    if (options_.terminal && out_fd_ >= 0) terminal_.ResetOnExit(out_fd_, kResetSequence);
}

// False means only that the wait ran out; end of input also returns true, so callers must look at
// end_of_input_ before expecting new bytes.
bool Console::ReadKeys(std::chrono::milliseconds wait) {
    end_of_input_ = false;
    if (in_fd_ < 0) {
        end_of_input_ = true;
        return true;
    }
    pollfd p{in_fd_, POLLIN, 0};
    int timeout = wait.count() < 0 ? -1 : static_cast<int>(wait.count());
    for (;;) {
        int rc = ::poll(&p, 1, timeout);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) throw FileError("read", "the keyboard", errno);
        if (rc == 0) return false;
        break;
    }
    char chunk[64];
    ssize_t n;
    do {
        n = ::read(in_fd_, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw FileError("read", "the keyboard", errno);
    if (n == 0) {
        end_of_input_ = true;
        return true;
    }
    const std::string_view bytes(chunk, static_cast<std::size_t>(n));
    if (options_.utf8) {
        // A character typed in a UTF-8 terminal becomes its CP437 byte.
        std::string cp437;
        utf8_keys_.Feed(bytes, cp437);
        keys_.Feed(cp437);
    } else {
        keys_.Feed(bytes);
    }
    return true;
}

std::optional<int> Console::PollKey(std::chrono::milliseconds wait) {
    Flush();
    EnterRawMode();
    // Fixed once, so ignored keys do not stretch the wait: with 500 ms, an unknown key at 300
    // leaves about 200.
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        std::optional<Key> k = keys_.Next();
        if (!k && keys_.Waiting()) {
            // the start of an escape sequence: its rest, or a lone Escape
            if (ReadKeys(kSequenceWait) && !end_of_input_) continue;
            // The rest did not come in time or input ended, so the decoder is told to settle for
            // what it holds.
            k = keys_.Next(false);
        }
        if (k) {
            if (k->code == key::kUnknown) continue;  // a key the programs have no use for
            return k->code;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // ReadKeys takes a negative time as no limit, so an expired deadline must become 0 or the
        // call would block.
        if (wait.count() >= 0 && left.count() < 0) left = std::chrono::milliseconds(0);
        if (!ReadKeys(wait.count() < 0 ? wait : left)) return std::nullopt;
        if (end_of_input_) return key::kEndOfInput;
    }
}

int Console::ReadKey() {
    // A negative wait never times out, so PollKey returns a value here, key::kEndOfInput when
    // input ends.
    return *PollKey(std::chrono::milliseconds(-1));
}

}  // namespace mx
