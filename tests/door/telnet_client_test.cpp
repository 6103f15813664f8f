// The door on a telnet socket reached with a real telnet client (inetutils-telnet) in a
// pseudo-terminal, as a caller with a plain socket launcher meets it: the door asks for
// character mode itself, so single keys reach it without Enter and the client does not
// echo them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "common/records.hpp"
#include "common/text.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/vt_screen.hpp"

namespace {

using namespace std::chrono_literals;

bool HaveTelnet() {
    return access("/usr/bin/telnet", X_OK) == 0;
}

class TelnetCaller {
  public:
    explicit TelnetCaller(const mx::test::TempDir& dir) : dir_(dir) {}
    ~TelnetCaller() {
        for (pid_t pid : {door_, client_}) {
            if (pid <= 0) continue;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (int fd : {master_, listener_})
            if (fd >= 0) close(fd);
    }

    // A listening socket, the telnet client on a pty dialling it, and the door started on
    // the accepted connection (DOOR32.SYS comm type 2). host_negotiates: the host puts the
    // client in character mode before it starts the door, as some BBS hosts do.
    void Connect(bool host_negotiates = false, std::string door_option = {}) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener_, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(listen(listener_, 1), 0);
        socklen_t len = sizeof addr;
        ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        const std::string port = std::to_string(ntohs(addr.sin_port));

        winsize size{25, 80, 0, 0};
        client_ = forkpty(&master_, nullptr, nullptr, &size);
        ASSERT_GE(client_, 0);
        if (client_ == 0) {
            setenv("TERM", "ansi", 1);
            execl("/usr/bin/telnet", "telnet", "127.0.0.1", port.c_str(), nullptr);
            _exit(127);
        }
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        pollfd p{listener_, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1) << "the telnet client never dialled";
        const int caller = accept(listener_, nullptr, nullptr);  // inherited by the door
        ASSERT_GE(caller, 0);
        if (host_negotiates) {
            ASSERT_EQ(write(caller, "\xff\xfb\x01\xff\xfb\x03", 6), 6);  // WILL ECHO, WILL SGA
            std::string answers;
            const auto end = std::chrono::steady_clock::now() + 5s;
            while (answers.find("\xff\xfd\x03") == std::string::npos &&
                   std::chrono::steady_clock::now() < end) {
                pollfd a{caller, POLLIN, 0};
                char buf[256];
                if (poll(&a, 1, 50) == 1) {
                    const ssize_t n = read(caller, buf, sizeof buf);
                    if (n <= 0) break;
                    answers.append(buf, static_cast<std::size_t>(n));
                }
                Read(10ms);
            }
            ASSERT_NE(answers.find("\xff\xfd\x01"), std::string::npos) << "no DO ECHO";
            Read(200ms);
        }
        dir_.Write("DOOR32.SYS",
                   "2\r\n" + std::to_string(caller) +
                       "\r\n38400\r\nTest BBS\r\n1\r\nJo Smith\r\njs\r\n50\r\n45\r\n1\r\n1\r\n");
        door_ = fork();
        ASSERT_GE(door_, 0);
        if (door_ == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(open((dir_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT, 0644), 2);
            if (chdir(dir_.path().c_str()) != 0) _exit(126);
            const std::string program = std::string(MURALIX_BIN_DIR) + "/muralix";
            if (door_option.empty())
                execl(program.c_str(), program.c_str(), "DOOR32.SYS", nullptr);
            else
                execl(program.c_str(), program.c_str(), door_option.c_str(), "DOOR32.SYS", nullptr);
            _exit(127);
        }
        close(caller);
    }

    // Reads what the client shows until the screen holds text (true), or 5 seconds pass.
    bool WaitFor(std::string_view text) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end) {
            if (screen.Dump().find(text) != std::string::npos) return true;
            Read(50ms);
        }
        return screen.Dump().find(text) != std::string::npos;
    }
    // What the client shows within the time, fed to the screen too.
    std::string Read(std::chrono::milliseconds time) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        if (utf8_terminal) {
            screen.FeedUtf8(got);
            const std::string answers = screen.TakeAnswers();  // the terminal's reports
            if (!answers.empty()) Type(answers);
        } else {
            screen.Feed(got);
        }
        shown += got;
        return got;
    }
    void Type(std::string_view keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // The door's exit status; -100 when it did not end in time.
    // The door's exit status, waiting up to 20 s on the clock (a client that has closed
    // its side makes Read return at once, so the wait cannot be counted in reads).
    int DoorStatus() {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(door_, &status, WNOHANG) == door_) {
                door_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            Read(10ms);
            std::this_thread::sleep_for(5ms);
        }
        return -100;
    }

    mx::test::VtScreen screen;
    bool utf8_terminal = false;  // the screen takes UTF-8 and answers cursor reports
    std::string shown;           // everything the client showed

    // What the client showed after its own banner.
    std::string AfterBanner() const {
        constexpr std::string_view kBanner = "Escape character is '^]'.\r\n";
        const std::size_t at = shown.find(kBanner);
        return at == std::string::npos ? shown : shown.substr(at + kBanner.size());
    }

  private:
    const mx::test::TempDir& dir_;
    int listener_ = -1;
    int master_ = -1;
    pid_t client_ = -1;
    pid_t door_ = -1;
};

class TelnetClientTest : public ::testing::Test {
  protected:
    TelnetClientTest() {
        auto config = mx::ConfigRecord::Defaults();
        config.logs_path = dir.path();
        config.bbs_name = "Test Board";
        config.auto_twit_flag = mx::ConfigRecord::kOff;
        dir.Write("MURALIX.CFG", config.Encode());
        for (const auto& e :
             std::filesystem::directory_iterator(std::string(MURALIX_SOURCE_DIR) + "/screens"))
            std::filesystem::copy_file(e.path(), dir / e.path().filename().string());
    }
    mx::test::TempDir dir;
};

TEST_F(TelnetClientTest, SingleKeysWithoutEchoAndAPostFromTheTitleToTheWall) {
    if (!HaveTelnet()) GTEST_SKIP() << "inetutils-telnet is not installed";
    TelnetCaller caller(dir);
    caller.Connect();
    ASSERT_TRUE(caller.WaitFor("Enter to Continue")) << caller.screen.Dump();
    caller.Read(300ms);  // the title drawn to the end
    EXPECT_EQ(caller.AfterBanner().rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << caller.shown;

    // A key the title ignores: the client neither holds it for Enter nor shows it.
    caller.Type("Z");
    EXPECT_EQ(caller.Read(400ms), "") << "the client echoed the key";
    caller.Type("\r");
    ASSERT_TRUE(caller.WaitFor("(A)dd Grafitti")) << caller.screen.Dump();
    caller.Read(200ms);
    caller.Type("A");  // one key, no Enter after it
    ASSERT_TRUE(caller.WaitFor("Enter Your One Liner")) << caller.screen.Dump();
    caller.Type("Hello over telnet\r");
    ASSERT_TRUE(caller.WaitFor("Select Text Colour")) << caller.screen.Dump();
    EXPECT_EQ(mx::Trim(caller.screen.Row(5)), "Hello over telnet")  // echoed once, by the door
        << caller.screen.Dump();
    caller.Type("5");
    ASSERT_TRUE(caller.WaitFor("(S)ave Quote")) << caller.screen.Dump();
    caller.Type("S");
    ASSERT_TRUE(caller.WaitFor("Hello over telnet")) << caller.screen.Dump();
    ASSERT_TRUE(caller.WaitFor("(Q)uit")) << caller.screen.Dump();
    caller.Type("Q");
    EXPECT_EQ(caller.DoorStatus(), 0);

    const std::string wall = dir.Read("MURALIX.DAT");
    ASSERT_EQ(wall.size(), mx::QuoteRecord::kSize);
    const mx::QuoteRecord quote = mx::QuoteRecord::Decode(wall);
    EXPECT_EQ(mx::TrimRight(quote.text), "Hello over telnet");
    EXPECT_EQ(mx::TrimRight(quote.posted_by), "Jo Smith");
    EXPECT_EQ(dir.Read("stderr.txt"), "");
}

// --charset auto through the telnet client: the terminal behind it answers as a UTF-8
// terminal, and the title comes in UTF-8.
TEST_F(TelnetClientTest, AutoCharsetThroughTheClientFindsAUtf8Terminal) {
    if (!HaveTelnet()) GTEST_SKIP() << "inetutils-telnet is not installed";
    TelnetCaller caller(dir);
    caller.utf8_terminal = true;
    caller.Connect(false, "--charset=auto");
    ASSERT_TRUE(caller.WaitFor("Enter to Continue")) << caller.screen.Dump();
    caller.Read(300ms);
    EXPECT_NE(caller.shown.find("\xe2\x96"), std::string::npos);  // the title's blocks, in UTF-8
    EXPECT_EQ(caller.shown.find("\xdb"), std::string::npos);      // and not as CP437 bytes
    caller.Type("\r");
    ASSERT_TRUE(caller.WaitFor("(Q)uit")) << caller.screen.Dump();
    caller.Read(200ms);
    caller.Type("Q");
    EXPECT_EQ(caller.DoorStatus(), 0);
}

// The host already put the client in character mode: the door's own request is no news
// to the client, which shows nothing of it and stays in character mode.
TEST_F(TelnetClientTest, AClientTheHostNegotiatedWithStaysInCharacterMode) {
    if (!HaveTelnet()) GTEST_SKIP() << "inetutils-telnet is not installed";
    TelnetCaller caller(dir);
    caller.Connect(true);
    ASSERT_TRUE(caller.WaitFor("Enter to Continue")) << caller.screen.Dump();
    caller.Read(300ms);
    // nothing shows before the door's own first screen
    EXPECT_EQ(caller.AfterBanner().rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << caller.shown;
    caller.Type("Z");
    EXPECT_EQ(caller.Read(400ms), "") << "the client echoed the key";
    caller.Type("\r");
    ASSERT_TRUE(caller.WaitFor("(Q)uit")) << caller.screen.Dump();
    caller.Read(200ms);
    caller.Type("Q");
    EXPECT_EQ(caller.DoorStatus(), 0);
}

}  // namespace
