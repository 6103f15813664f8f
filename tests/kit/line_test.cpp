// The kit on real lines: a telnet socket pair, stdin/stdout pipes, and a program
// started the way a BBS starts a door (pipes, a pty, an inherited socket, signals).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "door/kit/kit.hpp"
#include "door/kit/telnet.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_kit.hpp"
#ifdef MURALIX_HAVE_VTERM
#include "tests/support/vt_screen.hpp"
#endif

namespace {

using namespace std::chrono_literals;
using mx::test::TempDir;

const std::string kProbe = std::string(MURALIX_BIN_DIR) + "/kit_probe";

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        ASSERT_GT(n, 0);
        bytes.remove_prefix(n);
    }
}

// What fd delivers until wanted shows up, the far end closes, or the time is up.
std::string ReadUntil(int fd, std::string_view wanted = {}, std::chrono::milliseconds limit = 5s) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (!wanted.empty() && got.find(wanted) != std::string::npos) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, n);
    }
    return got;
}

// Keys until the carrier is seen lost or the time is up.
std::vector<std::string> KeysUntilLost(mx::kit::Kit& k, std::chrono::milliseconds limit = 5s) {
    std::vector<std::string> keys;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!k.CarrierLost() && std::chrono::steady_clock::now() < end) {
        std::string key = k.PollKey();
        if (!key.empty()) keys.push_back(key);
    }
    return keys;
}

TEST(Telnet, CommandsAreStrippedEvenWhenSplitByteByByte) {
    // WILL ECHO, a window-size subnegotiation holding an IAC IAC, a NOP, a doubled 0xFF
    static const char kRaw[] =
        "a\xff\xfb\x01"
        "b\xff\xfa\x1f\x00\x50\xff\xff\x00\x19\xff\xf0"
        "c\xff\xf1"
        "d\xff\xff"
        "e";
    const std::string raw(kRaw, sizeof kRaw - 1);
    const std::string data(
        "abcd\xff"
        "e");
    mx::kit::Telnet whole;
    std::string out;
    whole.Feed(raw, out);
    EXPECT_EQ(out, data);
    mx::kit::Telnet split;
    out.clear();
    for (char c : raw) split.Feed(std::string_view(&c, 1), out);
    EXPECT_EQ(out, data);
    mx::kit::Telnet escaping;
    escaping.Send("x\xffy\xff");
    EXPECT_EQ(escaping.TakeOutput(), "x\xff\xffy\xff\xff");
}

TEST(SocketLine, TelnetKeysInDoubledIacOutCarrierLossOnClose) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_TRUE(mx::kit::IsSocket(sv[0]));
    auto k = mx::test::KitOver(mx::kit::MakeSocketLine(sv[0]));

    // an IAC DO split across two writes, CR NUL and CR LF as Enter
    WriteAll(sv[1], "a\xff");
    EXPECT_EQ(k->PollKey(), "a");
    EXPECT_EQ(k->PollKey(), "");
    WriteAll(sv[1], std::string("\xfd\x03"
                                "b\r\0c\r\nd\xff\xff",
                                11));
    k->SendText("art \xff end");
    EXPECT_EQ(ReadUntil(sv[1], "end"), "art \xff\xff end");

    close(sv[1]);
    EXPECT_EQ(KeysUntilLost(*k), (std::vector<std::string>{"b", "\r", "c", "\r", "d", "\xff"}));
    EXPECT_TRUE(k->CarrierLost());
    k->SendText("nobody there");  // no SIGPIPE, no throw
    close(sv[0]);
}

// The keys real clients send, read the same on a pipe, a pty and a telnet socket: Delete
// as Backspace, CR LF, CR NUL and a bare LF as one Enter each (the pair split across two
// reads too), cursor and F1-F4 sequences as one key, a lone Esc after a short wait.
TEST(Lines, TheKeysRealClientsSendAreTheSameKeysOnEveryLine) {
    signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> pieces = {
        "a\x7f\r", "\n\r", std::string("\0\n", 2), "\x1b[A\x1bOP\x1bOS\x1b[1;5C", "\x1b",
    };
    const std::vector<std::string> expected = {
        "a", "\x7f", "\r", "\r", "\r", "\x1b[A", "\x1bOP", "\x1bOS", "\x1b[1;5C", "\x1b", "b"};
    enum class Kind { kPipe, kPty, kSocket };
    for (Kind kind : {Kind::kPipe, Kind::kPty, Kind::kSocket}) {
        int ours = -1, theirs = -1;  // the door's end, the caller's end
        std::unique_ptr<mx::kit::Line> line;
        int in[2], out[2], sv[2];
        if (kind == Kind::kPipe) {
            ASSERT_EQ(pipe(in), 0);
            ASSERT_EQ(pipe(out), 0);
            line = mx::kit::MakeStdioLine(in[0], out[1]);
            theirs = in[1];
        } else if (kind == Kind::kPty) {
            ASSERT_EQ(openpty(&theirs, &ours, nullptr, nullptr, nullptr), 0);
            line = mx::kit::MakeStdioLine(ours, ours);  // raw mode on the pty
        } else {
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
            line = mx::kit::MakeSocketLine(sv[0]);
            theirs = sv[1];
        }
        auto k = mx::test::KitOver(std::move(line));
        std::atomic<bool> done{false};
        std::thread caller([&] {
            for (const std::string& piece : pieces) {
                WriteAll(theirs, piece);
                std::this_thread::sleep_for(20ms);
            }
            std::this_thread::sleep_for(150ms);  // Esc alone, well past the sequence wait
            WriteAll(theirs, "b");
            // hang up once the keys are read, or after a while if one never comes
            for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(10ms);
            close(theirs);
        });
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < expected.size(); ++i) keys.push_back(k->WaitKey());
        done = true;
        caller.join();
        EXPECT_EQ(keys, expected) << static_cast<int>(kind);
        k.reset();
        if (kind == Kind::kPipe) {
            for (int fd : {in[0], out[0], out[1]}) close(fd);
        } else if (kind == Kind::kPty) {
            close(ours);
        } else {
            close(sv[0]);
        }
    }
}

// The kit's one wait sleeps on the real line until a key comes, or until its next
// deadline (here the inactivity time-out), which ends the program as the kit does.
TEST(KitWait, AKeyWakesItAndTheInactivityDeadlineEndsIt) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    mx::kit::CallerInfo caller;
    caller.caller_name = "Jane Doe";
    caller.graphics_mode = 1;
    mx::kit::KitOptions options;
    options.inactivity = std::chrono::seconds(1);
    mx::kit::Kit k(caller, mx::kit::MakeStdioLine(in[0], out[1]),
                   std::make_unique<mx::kit::SteadyMonoClock>(), options);
    std::thread typist([&] {
        std::this_thread::sleep_for(200ms);
        WriteAll(in[1], "k");
    });
    EXPECT_EQ(k.WaitKey(), "k");
    typist.join();
    const auto start = std::chrono::steady_clock::now();
    try {
        k.WaitKey();
        ADD_FAILURE() << "WaitKey returned without a key";
    } catch (const mx::kit::DoorExit& e) {
        EXPECT_EQ(e.status, mx::kit::kExitInactivity);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 3s);
    EXPECT_NE(ReadUntil(out[0], "Inactivity", 1s).find(mx::kit::kInactivityNotice),
              std::string::npos);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

// The host's socket may be non-blocking: a caller who reads slowly is still there.
TEST(SocketLine, SlowReaderOnANonBlockingSocketIsNoCarrierLoss) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
    auto k = mx::test::KitOver(mx::kit::MakeSocketLine(sv[0]));
    const std::string screen(1 << 20, 'x');  // more than the socket buffers hold
    std::string got;
    std::thread reader([&] {
        std::this_thread::sleep_for(1500ms);
        char buf[65536];
        while (got.size() < screen.size()) {
            pollfd p{sv[1], POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;  // the kit stopped sending
            const ssize_t n = read(sv[1], buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, n);
        }
    });
    k->SendText(screen);
    EXPECT_FALSE(k->CarrierLost());
    reader.join();
    EXPECT_EQ(got.size(), screen.size());
    close(sv[0]);
    close(sv[1]);
}

TEST(StdioLine, KeysInAnsiOutEndOfInputIsCarrierLoss) {
    signal(SIGPIPE, SIG_IGN);  // as the kit's start-up does
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    auto k = mx::test::KitOver(mx::kit::MakeStdioLine(in[0], out[1]));
    WriteAll(in[1], "hi\r\n\x1b[B");
    k->SetColour(12, 1);
    k->SendLine("Hello");
    EXPECT_EQ(ReadUntil(out[0], "\r\n"), "\x1b[0;1;31;44mHello\r\n");
    EXPECT_EQ(k->PollKey(), "h");
    EXPECT_FALSE(k->CarrierLost());
    close(in[1]);
    EXPECT_EQ(KeysUntilLost(*k), (std::vector<std::string>{"i", "\r", "\x1b[B"}));
    EXPECT_TRUE(k->CarrierLost());
    close(in[0]);
    close(out[0]);
    close(out[1]);
}

TEST(StdioLine, BrokenPipeOnOutputIsCarrierLoss) {
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    auto k = mx::test::KitOver(mx::kit::MakeStdioLine(in[0], out[1]));
    close(out[0]);
    k->SendText("lost");
    EXPECT_TRUE(k->CarrierLost());
    for (int fd : {in[0], in[1], out[1]}) close(fd);
}

// The probe program started as a BBS starts a door.
bool IsRaw(int fd) {
    termios t{};
    tcgetattr(fd, &t);
    return (t.c_lflag & (ECHO | ICANON)) == 0;
}

struct Probe {
    pid_t pid = -1;
    int to = -1;    // the caller's keys
    int from = -1;  // what the caller sees (stdout)
    int err = -1;   // stderr

    // stdio on pipes; keep_fd stays open in the child (an inherited socket)
    // null_stdin: stdin is /dev/null, where no caller can be
    static Probe Pipes(const std::string& dir, std::vector<std::string> args, int keep_fd = -1,
                       bool null_stdin = false) {
        int in[2], out[2], er[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(er), 0);
        Probe r;
        r.pid = fork();
        if (r.pid == 0) {
            dup2(in[0], 0);
            if (null_stdin) dup2(open("/dev/null", O_RDONLY), 0);
            dup2(out[1], 1);
            dup2(er[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], er[0], er[1]})
                if (fd > 2) close(fd);
            (void)keep_fd;
            Exec(dir, args);
        }
        close(in[0]);
        close(out[1]);
        close(er[1]);
        r.to = in[1];
        r.from = out[0];
        r.err = er[0];
        return r;
    }

    // stdio on a pty, as Synchronet and Envy run doors; slave_out keeps the slave open
    static Probe Pty(const std::string& dir, std::vector<std::string> args, int& slave_out) {
        int master, slave;
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // The pty as a host hands it over: cooked. Checked before the program starts, which
        // may make it raw at once.
        EXPECT_FALSE(IsRaw(slave));
        Probe r;
        r.pid = fork();
        if (r.pid == 0) {
            setsid();
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            close(master);
            if (slave > 2) close(slave);
            Exec(dir, args);
        }
        r.to = master;
        r.from = dup(master);
        slave_out = slave;
        return r;
    }

    [[noreturn]] static void Exec(const std::string& dir, std::vector<std::string>& args) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(kProbe.c_str())};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(kProbe.c_str(), argv.data());
        _exit(127);
    }

    // The exit status (-signal when killed); -100 when it did not end in time.
    int Wait(std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            std::this_thread::sleep_for(10ms);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -100;
    }
    void CloseAll() {
        for (int fd : {to, from, err})
            if (fd >= 0) close(fd);
        to = from = err = -1;
    }
};

std::string Door32(const std::string& type, const std::string& handle, const std::string& name,
                   const std::string& emulation = "1") {
    return type + "\n" + handle + "\n38400\nExample BBS\n42\n" + name + "\njdoe\n50\n45\n" +
           emulation + "\n3\n";
}

TEST(Program, MissingDropFileEndsWithTheErrorOnStderr) {
    TempDir dir;
    Probe r = Probe::Pipes(dir.path(), {dir / "DOOR.SYS"});
    const std::string out = ReadUntil(r.from);
    const std::string err = ReadUntil(r.err);
    EXPECT_EQ(r.Wait(), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "ERROR: " + (dir / "DOOR.SYS") + " not found or BBS type not recognized.\n");
    r.CloseAll();
}

TEST(Program, BrokenDropFileNamesTheLine) {
    TempDir dir;
    dir.Write("door32.sys", "0\n-1\n38400\n");
    Probe r = Probe::Pipes(dir.path(), {dir.path()});
    const std::string err = ReadUntil(r.err);
    EXPECT_EQ(r.Wait(), 1);
    EXPECT_NE(err.find("door32.sys: line 6 (caller's real name) is missing"), std::string::npos)
        << err;
    r.CloseAll();
}

TEST(Program, StdioDoorOverPipesWithDebugDumpAndSocketFallback) {
    TempDir dir;
    // comm type 2 with a handle that is not a socket: stdio, and a warning in the log
    dir.Write("DOOR32.SYS", Door32("2", "9", "Jane Doe"));
    Probe r = Probe::Pipes(dir.path(), {"--debug", "--node", "4", dir / "door32.sys"});
    EXPECT_NE(ReadUntil(r.from, "graphics=1\r\n").find("caller=Jane Doe graphics=1\r\n"),
              std::string::npos);
    WriteAll(r.to, "x\x1b[Afabc\r");
    EXPECT_NE(ReadUntil(r.from, "field=abc\r\n").find("[x][\x1b[A]"), std::string::npos);
    WriteAll(r.to, "q");
    EXPECT_EQ(r.Wait(), 0);
    EXPECT_EQ(ReadUntil(r.err), "");  // nothing but the caller's stream
    const std::string log = dir.Read("MXKIT.LOG");
    EXPECT_NE(log.find("line 6 (caller's real name) = \"Jane Doe\""), std::string::npos) << log;
    EXPECT_NE(log.find("node 4"), std::string::npos) << log;
    EXPECT_NE(log.find("warning: handle 9 is not an open socket"), std::string::npos) << log;
    r.CloseAll();
}

// DOOR.SYS names COM1 for a stdio door (as MBSE and Synchronet write it): the caller is on
// stdin/stdout; only with no caller there does the port mean a serial line.
TEST(Program, ComPortOfAStdioDoorIsTheHostsLeftover) {
    TempDir dir;
    std::string door_sys = "COM1:\r\n38400\r\n8\r\n2\r\n38400\r\n";
    for (int i = 0; i < 4; ++i) door_sys += "Y\r\n";
    door_sys += "Jane Doe\r\nX\r\nX\r\nX\r\nX\r\n50\r\n1\r\n01/01/99\r\n2700\r\n45\r\nGR\r\n";
    dir.Write("DOOR.SYS", door_sys);
    Probe r = Probe::Pipes(dir.path(), {dir / "DOOR.SYS"});
    EXPECT_NE(ReadUntil(r.from, "graphics=1\r\n").find("caller=Jane Doe"), std::string::npos);
    WriteAll(r.to, "q");
    EXPECT_EQ(r.Wait(), 0);
    EXPECT_NE(dir.Read("MXKIT.LOG")
                  .find("line 1 (COM port) names COM1; the caller is taken on stdin/stdout"),
              std::string::npos);
    r.CloseAll();

    Probe null = Probe::Pipes(dir.path(), {dir / "DOOR.SYS"}, -1, true);
    const std::string err = ReadUntil(null.err);
    EXPECT_EQ(null.Wait(), 1);
    EXPECT_EQ(
        err.rfind("ERROR: " + (dir / "DOOR.SYS") + ": line 1 (COM port) names serial port COM1", 0),
        0u)
        << err;
    EXPECT_EQ(ReadUntil(null.from, {}, 200ms), "");
    null.CloseAll();
}

TEST(Program, EndOfInputIsSeenAsCarrierLossAndNoLogIsMade) {
    TempDir dir;
    dir.Write("DOOR32.SYS", Door32("0", "-1", "Jane Doe"));
    Probe r = Probe::Pipes(dir.path(), {dir / "DOOR32.SYS"});
    WriteAll(r.to, "k");
    close(r.to);
    r.to = -1;
    EXPECT_EQ(r.Wait(), 7);
    EXPECT_FALSE(dir.Exists("MXKIT.LOG"));
    r.CloseAll();
}

TEST(Program, InheritedTelnetSocket) {
    TempDir dir;
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fcntl(sv[1], F_SETFD, FD_CLOEXEC);  // only the caller's end goes to the door
    dir.Write("DOOR32.SYS", Door32("2", std::to_string(sv[0]), "Jane Doe"));
    Probe r = Probe::Pipes(dir.path(), {dir / "DOOR32.SYS"}, sv[0]);
    close(sv[0]);
    EXPECT_NE(ReadUntil(sv[1], "graphics=1\r\n").find("caller=Jane Doe"), std::string::npos);
    WriteAll(sv[1], std::string("\xff\xfb\x18z\xff\xff\r\0", 8));
    EXPECT_NE(ReadUntil(sv[1], "[\r]").find("[z][\xff\xff][\r]"), std::string::npos);
    close(sv[1]);  // the caller hangs up
    EXPECT_EQ(r.Wait(), 7);
    EXPECT_EQ(ReadUntil(r.from, {}, 200ms), "");  // stdout untouched (not a terminal)
    r.CloseAll();
}

#ifdef MURALIX_HAVE_VTERM
// --charset auto: the door asks the terminal on its line where the cursor stands after a
// two-byte character. The test plays a UTF-8 terminal, a CP437 one, and one that never
// answers (the door goes on in CP437 once the wait is over).
TEST(Program, CharsetAutoTakesTheTerminalsAnswer) {
    enum class Terminal { kUtf8, kCp437, kSilent };
    struct Case {
        Terminal terminal;
        const char* chosen;
        std::string typed_e;  // "é" as the terminal types it, and as the door echoes it
    };
    const Case cases[] = {
        {Terminal::kUtf8, "utf8", "\xc3\xa9"},
        {Terminal::kCp437, "cp437", "\x82"},
        {Terminal::kSilent, "cp437", "\x82"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write("DOOR32.SYS", Door32("0", "-1", "Jane Doe"));
        Probe r = Probe::Pipes(dir.path(), {"--charset", "auto", "--debug", dir / "DOOR32.SYS"});
        mx::test::VtScreen terminal;
        std::string shown;
        const auto start = std::chrono::steady_clock::now();
        auto show = [&](std::chrono::milliseconds limit, std::string_view wanted) {
            const auto end = std::chrono::steady_clock::now() + limit;
            while (shown.find(wanted) == std::string::npos &&
                   std::chrono::steady_clock::now() < end) {
                pollfd p{r.from, POLLIN, 0};
                if (poll(&p, 1, 10) <= 0) continue;
                char buf[4096];
                const ssize_t n = read(r.from, buf, sizeof buf);
                if (n <= 0) break;
                const std::string_view got(buf, static_cast<std::size_t>(n));
                shown += got;
                if (c.terminal == Terminal::kUtf8)
                    terminal.FeedUtf8(got);
                else
                    terminal.Feed(got);
                const std::string answers = terminal.TakeAnswers();
                if (c.terminal != Terminal::kSilent) WriteAll(r.to, answers);
            }
        };
        show(5s, "graphics=1\r\n");
        const auto waited = std::chrono::steady_clock::now() - start;
        ASSERT_NE(shown.find("graphics=1\r\n"), std::string::npos) << c.chosen;
        EXPECT_LT(waited, mx::kit::kCharsetAnswerWait + 1500ms) << c.chosen;
        // the test character is gone from the row the greeting took
        EXPECT_EQ(terminal.Row(1), "caller=Jane Doe graphics=1") << terminal.Dump();
        WriteAll(r.to, c.typed_e);
        show(5s, "[" + c.typed_e + "]");
        EXPECT_NE(shown.find("[" + c.typed_e + "]"), std::string::npos) << c.chosen;
        WriteAll(r.to, "q");
        EXPECT_EQ(r.Wait(), 0);
        EXPECT_NE(dir.Read("MXKIT.LOG").find("charset auto: " + std::string(c.chosen)),
                  std::string::npos)
            << dir.Read("MXKIT.LOG");
        r.CloseAll();
    }
}
#endif

bool WaitRaw(int fd, bool raw) {
    for (int i = 0; i < 300; ++i) {
        if (IsRaw(fd) == raw) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(Program, PtyIsRawDuringTheSessionAndRestoredOnEveryWayOut) {
    TempDir dir;
    dir.Write("DOOR32.SYS", Door32("0", "-1", "Jane Doe"));
    struct Way {
        const char* name;
        std::function<void(Probe&)> end;
        int status;
    };
    const Way ways[] = {
        {"ExitDoor", [](Probe& r) { WriteAll(r.to, "q"); }, 0},
        {"SIGTERM", [](Probe& r) { kill(r.pid, SIGTERM); }, -SIGTERM},
        {"SIGHUP", [](Probe& r) { kill(r.pid, SIGHUP); }, 7},
        {"crash", [](Probe& r) { WriteAll(r.to, "!"); }, -SIGSEGV},
    };
    for (const Way& way : ways) {
        int slave = -1;
        Probe r = Probe::Pty(dir.path(), {dir / "DOOR32.SYS"}, slave);
        EXPECT_NE(ReadUntil(r.from, "graphics=1").find("caller=Jane Doe"), std::string::npos);
        EXPECT_TRUE(WaitRaw(slave, true)) << way.name;
        // a key typed on the raw pty comes through at once, without Enter and without echo
        WriteAll(r.to, "k");
        std::string got = ReadUntil(r.from, "[k]");
        for (std::size_t at; (at = got.find("\r\n")) != std::string::npos;) got.erase(at, 2);
        EXPECT_EQ(got, "[k]") << way.name;
        way.end(r);
        EXPECT_EQ(r.Wait(), way.status) << way.name;
        EXPECT_FALSE(IsRaw(slave)) << way.name;
        close(slave);
        r.CloseAll();
    }
}

}  // namespace

namespace {

TEST(LocalConsole, Cp437ShownAsUtf8AndUtf8KeysTakenAsCp437) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    auto k = mx::test::KitOver(mx::kit::MakeStdioLine(in[0], out[1], true));
    k->SendText("\xDA\xC4\xBF a");
    EXPECT_EQ(ReadUntil(out[0], " a"), "\u250C\u2500\u2510 a");
    WriteAll(in[1], "\u00e9\u2591x");  // é and a light shade, then x
    close(in[1]);
    EXPECT_EQ(KeysUntilLost(*k), (std::vector<std::string>{"\x82", "\xB0", "x"}));
    for (int fd : {in[0], out[0], out[1]}) close(fd);
}

TEST(LocalConsole, StatusLineBesideASocketCaller) {
    int sv[2], console[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_EQ(pipe(console), 0);
    mx::kit::CallerInfo s;
    s.caller_name = "Jane Doe";
    s.node = 3;
    s.line = mx::kit::LineKind::kSocket;
    mx::kit::KitOptions options;
    options.status_line = true;
    options.status_fd = console[1];
    mx::kit::Kit k(s, mx::kit::MakeSocketLine(sv[0]), std::make_unique<mx::test::ManualClock>(),
                   options);
    k.ClearScreen();
    k.SendText("hello");
    k.SetStatusLabel(24, "MURALIX 1.1");
    EXPECT_EQ(ReadUntil(sv[1], "hello"), "\x1b[0m\x1b[2J\x1b[Hhello");  // the caller's copy
    const std::string local = ReadUntil(console[0],
                                        "\x1b"
                                        "8");
    EXPECT_EQ(local.rfind("\x1b[0m\x1b[2J\x1b[Hhello", 0), 0u);  // the sysop sees the same
    EXPECT_NE(local.find("\x1b[25;1H"), std::string::npos);
    EXPECT_NE(local.find("Jane Doe  node 3  30 min left  MURALIX 1.1"), std::string::npos);
    for (int fd : {sv[0], sv[1], console[0], console[1]}) close(fd);
}

TEST(LocalConsole, SysopKeysCountBesideTheSocketCaller) {
    int sv[2], keyboard[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_EQ(pipe(keyboard), 0);
    auto k = mx::test::KitOver(mx::kit::MakeSocketLine(sv[0], keyboard[0]));
    WriteAll(keyboard[1], "s");
    WriteAll(sv[1], "c");
    close(keyboard[1]);  // a closed console does not end the caller's visit
    std::vector<std::string> keys;
    for (int i = 0; i < 20 && keys.size() < 2; ++i)
        if (std::string key = k->PollKey(); !key.empty()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"c", "s"}));
    EXPECT_FALSE(k->CarrierLost());
    close(sv[1]);
    KeysUntilLost(*k);
    EXPECT_TRUE(k->CarrierLost());
    for (int fd : {sv[0], keyboard[0]}) close(fd);
}

TEST(CommandLine, OptionsAndTheDropFile) {
    struct Case {
        std::vector<std::string> args;
        bool local;
        std::string path;
        int node;
        bool debug;
        long inactivity_minutes;
    };
    const Case cases[] = {
        {{}, true, "", 0, false, 5},
        {{"/LOCAL"}, true, "", 0, false, 5},
        {{"/bbs/node1/door32.sys", "/local"}, true, "/bbs/node1/door32.sys", 0, false, 5},
        {{"--node", "7", "/bbs/node7"}, false, "/bbs/node7", 7, false, 5},
        {{"--debug", "DOOR.SYS", "--node=2", "--inactivity", "10"}, false, "DOOR.SYS", 2, true, 10},
        {{"--inactivity=0", "CHAIN.TXT"}, false, "CHAIN.TXT", 0, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        std::vector<char*> argv{const_cast<char*>("door")};
        for (auto& a : args) argv.push_back(a.data());
        const mx::kit::CommandLine cl =
            mx::kit::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(cl.local, c.local) << c.path;
        EXPECT_EQ(cl.drop_path, c.path);
        EXPECT_EQ(cl.node, c.node) << c.path;
        EXPECT_EQ(cl.debug, c.debug) << c.path;
        EXPECT_EQ(cl.inactivity, std::chrono::minutes(c.inactivity_minutes)) << c.path;
    }
    for (std::vector<std::string> bad : {std::vector<std::string>{"--node"},
                                         {"--node", "x"},
                                         {"--node", "0"},
                                         {"--frobnicate"},
                                         {"DOOR.SYS", "EXTRA"}}) {
        std::vector<char*> argv{const_cast<char*>("door")};
        for (auto& a : bad) argv.push_back(a.data());
        try {
            mx::kit::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
            ADD_FAILURE() << bad[0];
        } catch (const mx::kit::KitError& e) {
            EXPECT_EQ(e.status(), mx::kit::kExitCommandLine);
            EXPECT_EQ(std::string(e.what()).rfind("ERROR: ", 0), 0u);
        }
    }
}

TEST(Program, HelpAndVersion) {
    TempDir dir;
    for (const auto& [arg, wanted] :
         {std::pair<std::string, std::string>{"--help", "--inactivity MIN"},
          {"--version", "KITPROBE 0.1\n"}}) {
        Probe r = Probe::Pipes(dir.path(), {arg});
        const std::string out = ReadUntil(r.from);
        EXPECT_EQ(r.Wait(), 0);
        EXPECT_NE(out.find(wanted), std::string::npos) << out;
        r.CloseAll();
    }
}

}  // namespace
