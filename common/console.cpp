#include "common/console.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "common/colours.hpp"
#include "common/cp437.hpp"
#include "common/errors.hpp"

namespace mx {

namespace {

// How long the rest of an escape or UTF-8 sequence may take to arrive before the bytes
// are taken as single keys.
constexpr std::chrono::milliseconds kSequenceWait{40};
constexpr int kIgnored = -2;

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
        AppendCp437GlyphUtf8(out, byte);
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
