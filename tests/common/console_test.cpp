/*
 * Checks the bytes the console writes, the options it takes from the environment, the key codes it
 * reads and the terminal mode it leaves behind. Drawing tests go through Output, which collects
 * the bytes in a string under fixed options, so the machine's locale has no say. Key tests type
 * into a pipe, while the mode tests need a pseudo-terminal, since a pipe has no line editing or
 * echo to switch. The signal test forks, because its console has to die with its process.
 */
#include "common/console.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

namespace mx {
namespace {

constexpr ConsoleOptions kTerminal{.terminal = true, .colour = true, .utf8 = false};
constexpr ConsoleOptions kPlain{.terminal = false, .colour = true, .utf8 = false};

std::string Output(ConsoleOptions options, const std::function<void(Console&)>& draw) {
    std::string sink;
    {
        // The console ends with this block, before the sink is returned, so what its destructor
        // writes is part of the result.
        Console console(sink, options);
        draw(console);
        console.Flush();
    }
    return sink;
}

TEST(Console, TerminalGetsAnsiColourAndCursorSequences) {
    // Colour numbers have red and blue the other way round from ANSI: 4 (red) gives 31 and
    // background 1 (blue) gives 44. From 8 up the bright codes are used, so 14 = 8 + 6 gives 93.
    struct Case {
        const char* what;
        std::function<void(Console&)> draw;
        const char* bytes;
    } const cases[] = {
        {"yellow on blue", [](Console& c) { c.SetColour(14, 1); }, "\x1b[0;93;44m"},
        {"red on black", [](Console& c) { c.SetColour(4); }, "\x1b[0;31;40m"},
        {"brown on cyan", [](Console& c) { c.SetColour(6, 3); }, "\x1b[0;33;46m"},
        {"light blue", [](Console& c) { c.SetColour(9); }, "\x1b[0;94;40m"},
        {"same colour once",
         [](Console& c) {
             c.SetColour(2);
             // Adds no bytes, as this colour is already set.
             c.SetColour(2);
         },
         "\x1b[0;32;40m"},
        {"position", [](Console& c) { c.MoveCursor(3, 10); }, "\x1b[3;10H"},
        {"clear", [](Console& c) { c.ClearScreen(); }, "\x1b[2J\x1b[H"},
        {"line", [](Console& c) { c.PrintLine("ok"); }, "ok\r\n"},
        {"hidden cursor", [](Console& c) { c.ShowCursor(false); }, "\x1b[?25l"},
    };
    for (const Case& c : cases) {
        std::string out = Output(kTerminal, c.draw);
        // The console puts colours and the cursor back when it ends.
        const std::string reset = "\x1b[0m\x1b[?25h";
        // The size is compared first because the subtraction would wrap on output shorter than the
        // reset.
        if (out.size() >= reset.size() &&
            out.compare(out.size() - reset.size(), reset.size(), reset) == 0) {
            out.resize(out.size() - reset.size());
        }
        EXPECT_EQ(out, c.bytes) << c.what;
    }
}

TEST(Console, PlainOutputLaysATableOutAsLinesWithoutEscapes) {
    // An entry is row, column, colour and text. "Title" ends in column 5, so four blanks bring "X"
    // to column 10. Row 2 is left out, yet row 3 follows row 1 after a single line end.
    const ScreenText table[] = {
        {1, 1, 15, "Title"},
        {1, 10, 14, "X"},
        {3, 5, 7, "Item"},
        {4, 5, 7, "Next"},
    };
    std::string out = Output(kPlain, [&](Console& c) {
        c.ClearScreen();
        c.ShowCursor(false);
        c.Draw(table);
        c.PrintLine();
        c.Print("esc\x1b[31m gone");
        // Clearing amid a line ends that line in plain output: "gone" and "after" are expected on
        // separate lines with no PrintLine between them.
        c.ClearScreen();
        c.PrintLine("after");
    });
    EXPECT_EQ(out, "Title    X\n    Item\n    Next\nesc [31m gone\nafter\n");
}

TEST(Console, NoColourStillPositionsOnATerminal) {
    ConsoleOptions options = kTerminal;
    options.colour = false;
    std::string out = Output(options, [](Console& c) {
        c.SetColour(12, 4);
        c.MoveCursor(2, 2);
        c.Print("x");
    });
    // The whole output is compared, which also rules out a closing reset when colour is off and
    // the cursor was never hidden.
    EXPECT_EQ(out, "\x1b[2;2Hx");
}

TEST(Console, Cp437ShowsAsUtf8WhenTheLocaleWantsIt) {
    ConsoleOptions options = kPlain;
    options.utf8 = true;
    EXPECT_EQ(Output(options, [](Console& c) { c.Print("\xDA\xC4\xBF\xB3\xC0\xC4\xD9"); }),
              "┌─┐│└─┘");
    EXPECT_EQ(Output(options, [](Console& c) { c.Print("caf\x82 \x1b\x01\x7f"); }), "café ←☺⌂")
        << "control bytes show as their glyphs, never as controls";
    EXPECT_EQ(Cp437ToUtf8("\x9B\xE1\xF8\xFE A"), "¢ß°■ A");
}

TEST(Console, WithoutUtf8HighBytesPassAndControlsBecomeBlanks) {
    EXPECT_EQ(Output(kPlain, [](Console& c) { c.Print("\xC4\x82\x1b\x07x"); }), "\xC4\x82  x");
}

TEST(Console, ATerminalWithoutUtf8GetsNoEightBitControls) {
    // 155 is the one-byte CSI of such a terminal: a quote holding it starts nothing.
    std::string out = Output(kTerminal, [](Console& c) {
        // The literal is split because a hex escape takes in all hex digits after it: "\x9b2J"
        // would read as the escape \x9b2.
        c.Print(
            "a\x9b"
            "2J\x85\xC4");
    });
    EXPECT_EQ(out.find('\x9b'), std::string::npos);
    // 9B and 85 lie in the control range 80 to 9F and become blanks; C4 lies above it and passes.
    EXPECT_NE(out.find("a 2J \xC4"), std::string::npos);
}

// Holds the colour and locale variables at given values for one scope and puts the old ones back,
// so neither the machine's settings nor an earlier case leak into a result.
class Environment {
  public:
    explicit Environment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name : {"NO_COLOR", "LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* old = std::getenv(name);
            // Copied before unsetenv, which may invalidate getenv's pointer. nullopt means unset,
            // which the destructor keeps apart from set but empty.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(name);
        }
        // Names must be among the four above: another one would be set here and never restored.
        for (const auto& [name, value] : values) ::setenv(name, value, 1);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Console, OptionsComeFromTheEnvironment) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // LC_ALL outranks LC_CTYPE, which outranks LANG, so LC_ALL=C turns UTF-8 off despite a UTF-8
    // LANG. An empty NO_COLOR counts as not set.
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> env;
        bool colour, utf8;
    } const cases[] = {
        {{{"LANG", "en_GB.UTF-8"}}, true, true},
        {{{"LANG", "en_GB.utf8"}, {"LC_ALL", "C"}}, true, false},
        {{{"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, true, true},
        {{{"NO_COLOR", "1"}}, false, false},
        {{{"NO_COLOR", ""}}, true, false},
    };
    for (const Case& c : cases) {
        Environment env(c.env);
        ConsoleOptions options = Console::DetectOptions(pipe_fds[1]);
        EXPECT_FALSE(options.terminal);
        EXPECT_EQ(options.colour, c.colour);
        EXPECT_EQ(options.utf8, c.utf8);
    }
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

class KeyPipe : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
    void TearDown() override {
        ::close(fds_[0]);
        if (fds_[1] >= 0) ::close(fds_[1]);
    }
    void Type(std::string_view bytes) {
        ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void Close() {
        ::close(fds_[1]);
        // Tells TearDown that this end is closed already; closing the number again could hit a
        // descriptor opened since.
        fds_[1] = -1;
    }
    int fds_[2] = {-1, -1};
};

TEST_F(KeyPipe, KeysAndSequencesBecomeKeyCodes) {
    ConsoleOptions options = kPlain;
    options.utf8 = true;
    std::string sink;
    Console console(sink, options, fds_[0]);
    // Ten keys are expected: "\r\n" is one Enter, \x1b[15~ is F5 (kF1 + 4), and é becomes its
    // CP437 byte 130. The euro sign has no such byte and \x1b[99Z is unknown; both vanish, and the
    // "z" shows that reading goes on after them.
    Type("a\x1b[A\x1b[6~\x1bOP\x1b[15~\r\nQ\x7f\xc3\xa9\xe2\x82\xac\x1b[99Zz");
    const int expected[] = {'a',         key::kUp, key::kPageDown,  key::kF1, key::kF1 + 4,
                            key::kEnter, 'Q',      key::kBackspace, 130,      'z'};
    for (int k : expected) EXPECT_EQ(console.ReadKey(), k);
    Type("\x1b");
    EXPECT_EQ(console.ReadKey(), key::kEscape) << "a lone Escape arrives after a short wait";
    // Input that is open but silent gives nullopt, unlike the closed pipe below, which gives
    // kEndOfInput.
    EXPECT_EQ(console.PollKey(std::chrono::milliseconds(20)), std::nullopt);
    Close();
    EXPECT_EQ(console.ReadKey(), key::kEndOfInput);
}

bool Canonical(int fd) {
    // Zeroed first, so a failed tcgetattr reads as not canonical.
    termios mode{};
    ::tcgetattr(fd, &mode);
    return (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
}

TEST(ConsoleTerminal, RawKeysWhileReadingAndTheModeComesBack) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(Canonical(slave));
    {
        std::string sink;
        // Its end at the close of this block is what brings the mode back, hence one check inside
        // and one after.
        Console console(sink, kTerminal, slave);
        ASSERT_EQ(::write(master, "k", 1), 1);
        EXPECT_EQ(console.ReadKey(), 'k') << "one key without Enter";
        EXPECT_FALSE(Canonical(slave));
    }
    EXPECT_TRUE(Canonical(slave));
    ::close(master);
    ::close(slave);
}

TEST(ConsoleTerminal, SigtermRestoresTheTerminal) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    pid_t child = ::fork();
    if (child == 0) {
        // The signal ends the child without running this destructor, so the reset bytes and the
        // restored mode have to come from the console's signal handling.
        Console console(slave, slave, kTerminal);
        console.SetColour(12);
        console.Print("x");
        console.PollKey(std::chrono::milliseconds(0));  // enters raw key mode
        ::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must die of SIGTERM itself; had the signal been swallowed, it would have left with
    // status 0.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(Canonical(slave));
    // The terminal hands the child's output to the master side on a kernel worker of its
    // own: on a busy machine it may come a moment after the child is gone.
    const std::string expected = "\x1b[0;91;40mx\x1b[0m\x1b[?25h";
    std::string output;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // At most 200 waits of 10 ms, about two seconds, so missing output ends in a failed comparison
    // and not in a hang.
    for (int tries = 0; tries < 200 && output.size() < expected.size(); ++tries) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 10) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(output, expected);
    ::close(master);
    ::close(slave);
}

}  // namespace
}  // namespace mx
