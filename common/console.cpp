#include "common/console.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "common/errors.hpp"

namespace mx {

namespace {

// What a PC screen shows for bytes 0-31 and 128-255; 127 is the house.
constexpr char32_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kHighGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
constexpr char32_t kDeleteGlyph = 0x2302;

// PC colour order (blue before red) to ANSI colour order.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How long the rest of an escape or UTF-8 sequence may take to arrive before the bytes
// are taken as single keys.
constexpr std::chrono::milliseconds kSequenceWait{40};
constexpr int kIgnored = -2;

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool NamesUtf8(const char* value) {
    std::string v;
    for (const char* p = value; *p; ++p) {
        if (*p != '-' && *p != '_')
            v += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    return v.find("utf8") != std::string::npos;
}

// The terminal as it was found, for the exit and signal paths. Only one console owns
// the terminal at a time: the one made last.
struct TerminalState {
    int out_fd = -1;
    int in_fd = -1;
    termios saved{};
    volatile sig_atomic_t have_saved = 0;
    volatile sig_atomic_t active = 0;
};
TerminalState g_terminal;
struct sigaction g_old_int {
}, g_old_term{};
bool g_handlers_installed = false;
constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h";

// Async-signal-safe: only write and tcsetattr.
void RestoreTerminalNow() {
    if (!g_terminal.active) return;
    g_terminal.active = 0;
    if (g_terminal.out_fd >= 0) {
        ssize_t ignored = ::write(g_terminal.out_fd, kResetSequence, sizeof kResetSequence - 1);
        (void)ignored;
    }
    if (g_terminal.have_saved) ::tcsetattr(g_terminal.in_fd, TCSANOW, &g_terminal.saved);
    g_terminal.have_saved = 0;
}

void OnSignal(int signal_number) {
    RestoreTerminalNow();
    ::sigaction(signal_number, signal_number == SIGINT ? &g_old_int : &g_old_term, nullptr);
    ::raise(signal_number);
}

void InstallRestorer() {
    if (g_handlers_installed) return;
    g_handlers_installed = true;
    std::atexit(RestoreTerminalNow);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &g_old_int);
    ::sigaction(SIGTERM, &action, &g_old_term);
}

}  // namespace

char32_t Cp437CodePoint(unsigned char byte) {
    if (byte < 32) return kLowGlyphs[byte];
    if (byte == 127) return kDeleteGlyph;
    if (byte < 128) return byte;
    return kHighGlyphs[byte - 128];
}

std::optional<unsigned char> Cp437FromCodePoint(char32_t code_point) {
    if (code_point >= 32 && code_point < 127) return static_cast<unsigned char>(code_point);
    for (int b = 128; b < 256; ++b) {
        if (kHighGlyphs[b - 128] == code_point) return static_cast<unsigned char>(b);
    }
    return std::nullopt;
}

std::string Cp437ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 128) {
            out += c;
        } else {
            AppendUtf8(out, kHighGlyphs[byte - 128]);
        }
    }
    return out;
}

// ---- Console

ConsoleOptions Console::DetectOptions(int out_fd) {
    ConsoleOptions options;
    options.terminal = ::isatty(out_fd) == 1;
    const char* no_colour = std::getenv("NO_COLOR");
    options.colour = no_colour == nullptr || *no_colour == '\0';
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            options.utf8 = NamesUtf8(value);
            break;
        }
    }
    return options;
}

Console::Console(int out_fd, int in_fd, ConsoleOptions options)
    : options_(options), out_fd_(out_fd), in_fd_(in_fd) {
    if (options_.terminal) {
        g_terminal.out_fd = out_fd_;
        g_terminal.in_fd = in_fd_;
        g_terminal.active = 1;
        InstallRestorer();
        restorer_installed_ = true;
    }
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
    foreground_ = background_ = -1;
    cursor_hidden_ = false;
    Flush();
    if (raw_) {
        if (g_terminal.have_saved) ::tcsetattr(in_fd_, TCSANOW, &g_terminal.saved);
        g_terminal.have_saved = 0;
        raw_ = false;
    }
    if (restorer_installed_) g_terminal.active = 0;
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
        AppendUtf8(out, Cp437CodePoint(byte));
    } else if (byte < 32 || byte == 127) {
        out = " ";  // a control byte never reaches the terminal as a control
    } else {
        out = static_cast<char>(byte);
    }
    Emit(out);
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
    int fg = foreground < 8 ? 30 + kAnsiColour[foreground] : 90 + kAnsiColour[foreground - 8];
    Emit("\x1b[0;" + std::to_string(fg) + ";" + std::to_string(40 + kAnsiColour[background]) + "m");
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
    if (raw_ || in_fd_ < 0 || ::isatty(in_fd_) != 1) return;
    termios mode{};
    if (::tcgetattr(in_fd_, &mode) != 0) throw FileError("set up", "the keyboard", errno);
    g_terminal.saved = mode;
    g_terminal.in_fd = in_fd_;
    g_terminal.have_saved = 1;
    if (g_terminal.out_fd < 0) g_terminal.out_fd = out_fd_;
    g_terminal.active = 1;
    InstallRestorer();
    restorer_installed_ = true;
    // Keys one at a time without echo; Ctrl-C still interrupts (and restores).
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    mode.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR));
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (::tcsetattr(in_fd_, TCSANOW, &mode) != 0) throw FileError("set up", "the keyboard", errno);
    raw_ = true;
}

// One byte within the wait (negative: no limit); -1 at end of input.
std::optional<int> Console::ReadByte(std::chrono::milliseconds wait) {
    if (pending_input_.empty()) {
        if (in_fd_ < 0) return key::kEndOfInput;
        pollfd p{in_fd_, POLLIN, 0};
        int timeout = wait.count() < 0 ? -1 : static_cast<int>(wait.count());
        for (;;) {
            int rc = ::poll(&p, 1, timeout);
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0) throw FileError("read", "the keyboard", errno);
            if (rc == 0) return std::nullopt;
            break;
        }
        char chunk[64];
        ssize_t n;
        do {
            n = ::read(in_fd_, chunk, sizeof chunk);
        } while (n < 0 && errno == EINTR);
        if (n < 0) throw FileError("read", "the keyboard", errno);
        if (n == 0) return key::kEndOfInput;
        pending_input_.assign(chunk, static_cast<std::size_t>(n));
    }
    auto byte = static_cast<unsigned char>(pending_input_.front());
    pending_input_.erase(0, 1);
    return byte;
}

int Console::DecodeEscape() {
    std::optional<int> next = ReadByte(kSequenceWait);
    if (!next || *next == key::kEndOfInput) return key::kEscape;
    if (*next != '[' && *next != 'O') {
        pending_input_.insert(pending_input_.begin(), static_cast<char>(*next));
        return key::kEscape;
    }
    bool ss3 = *next == 'O';
    std::string parameters;
    int final_byte = 0;
    for (;;) {
        std::optional<int> b = ReadByte(kSequenceWait);
        if (!b || *b == key::kEndOfInput) return kIgnored;
        if (*b >= 0x40 && *b <= 0x7E) {
            final_byte = *b;
            break;
        }
        parameters += static_cast<char>(*b);
    }
    switch (final_byte) {
        case 'A':
            return key::kUp;
        case 'B':
            return key::kDown;
        case 'C':
            return key::kRight;
        case 'D':
            return key::kLeft;
        case 'H':
            return key::kHome;
        case 'F':
            return key::kEnd;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return ss3 || parameters == "1" ? key::kF1 + (final_byte - 'P') : kIgnored;
        case '~':
            break;
        default:
            return kIgnored;
    }
    int number = std::atoi(parameters.c_str());
    switch (number) {
        case 1:
        case 7:
            return key::kHome;
        case 2:
            return key::kInsert;
        case 3:
            return key::kDelete;
        case 4:
        case 8:
            return key::kEnd;
        case 5:
            return key::kPageUp;
        case 6:
            return key::kPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return key::kF1 + (number - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return key::kF1 + 5 + (number - 17);
        default:
            return kIgnored;
    }
}

// A character typed in a UTF-8 terminal becomes its CP437 byte; one CP437 lacks is
// ignored.
int Console::DecodeUtf8(unsigned char lead) {
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || lead >= 0xF8) return kIgnored;
    char32_t cp = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        std::optional<int> b = ReadByte(kSequenceWait);
        if (!b || *b == key::kEndOfInput) return kIgnored;
        if ((*b & 0xC0) != 0x80) {
            pending_input_.insert(pending_input_.begin(), static_cast<char>(*b));
            return kIgnored;
        }
        cp = (cp << 6) | static_cast<char32_t>(*b & 0x3F);
    }
    std::optional<unsigned char> byte = Cp437FromCodePoint(cp);
    return byte ? *byte : kIgnored;
}

std::optional<int> Console::PollKey(std::chrono::milliseconds wait) {
    Flush();
    EnterRawMode();
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (wait.count() >= 0 && left.count() < 0) left = std::chrono::milliseconds(0);
        std::optional<int> b = ReadByte(wait.count() < 0 ? wait : left);
        if (!b) return std::nullopt;
        int k = *b;
        if (k == key::kEndOfInput) return k;
        if (k == '\n' && last_was_cr_) {
            last_was_cr_ = false;
            continue;  // CR LF from a pipe is one Enter
        }
        last_was_cr_ = k == '\r';
        if (k == '\r' || k == '\n') return key::kEnter;
        if (k == 127) return key::kBackspace;
        if (k == key::kEscape)
            k = DecodeEscape();
        else if (k >= 0x80 && options_.utf8)
            k = DecodeUtf8(static_cast<unsigned char>(k));
        if (k != kIgnored) return k;
    }
}

int Console::ReadKey() {
    return *PollKey(std::chrono::milliseconds(-1));
}

}  // namespace mx
