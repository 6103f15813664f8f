// Concurrent callers: eight door copies post over stdio at the same time while the
// maintenance and the outbound job run again and again. Afterwards every posted line
// is on the wall once, once in the export file, the collection file or the packet,
// and the user database holds one record per caller.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "common/records.hpp"
#include "common/text.hpp"
#include "tests/reliability/tree.hpp"

namespace mx::test {
namespace {

constexpr int kDoors = 8;
constexpr int kVisits = 6;  // per door copy, one line each
// Every program runs on one still day: no post reaches its anniversary, so every line
// must stay on the wall.
constexpr const char* kWhen = "1998-03-07 21:00:00";

// One caller's visit: the door over a pipe, the keys as its whole input.
int Visit(const Board& board, int node, const std::string& caller, const std::string& line) {
    const std::string drop = board.Dir("wall") + "/node" + std::to_string(node);
    std::filesystem::create_directories(drop);
    board.Write("wall/node" + std::to_string(node) + "/DOOR32.SYS",
                "0\r\n-1\r\n38400\r\nTest BBS 1.0\r\n1\r\n" + caller +
                    "\r\nx\r\n50\r\n45\r\n1\r\n" + std::to_string(node) + "\r\n");
    const std::string keys = "\r\rA" + line + "\r4S";
    int in[2], out[2];
    // Close-on-exec: a door started by another thread meanwhile must not hold this
    // door's input open, or the carrier never drops.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        int err = ::open("/dev/null", O_WRONLY);
        ::dup2(err, 2);
        ::close(in[1]);
        ::close(out[0]);
        if (::chdir(board.Dir("wall").c_str()) != 0) ::_exit(126);
        UseFakeClock(kWhen);
        const std::string program = MURALIX_BIN_DIR "/muralix";
        const std::string drop_file = drop + "/DOOR32.SYS";
        ::execl(program.c_str(), program.c_str(), drop_file.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (::write(in[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return -1;
    ::close(in[1]);
    char buffer[4096];
    while (::read(out[0], buffer, sizeof buffer) > 0) {
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::map<std::string, int> Count(const std::vector<std::string>& texts) {
    std::map<std::string, int> counts;
    for (const std::string& t : texts) ++counts[t];
    return counts;
}

TEST(Stress, EightDoorsPostWhileMaintenanceAndOutboundRun) {
    ::signal(SIGPIPE, SIG_IGN);
    const int rounds =
        std::getenv("MURALIX_STRESS_ROUNDS") ? std::atoi(std::getenv("MURALIX_STRESS_ROUNDS")) : 1;
    for (int round = 0; round < rounds; ++round) {
        Board board;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(MURALIX_SOURCE_DIR) + "/screens")) {
            std::filesystem::copy_file(entry.path(),
                                       board.Dir("wall") + "/" + entry.path().filename().string());
        }
        std::atomic<bool> done{false};
        std::atomic<int> maint_runs{0}, out_runs{0}, failures{0};
        std::thread maint([&] {
            while (!done) {
                if (RunIn(board, "wall", {MURALIX_BIN_DIR "/mx-maint"}, 0, "kill", kWhen).status !=
                    0) {
                    ++failures;
                }
                ++maint_runs;
            }
        });
        std::thread outbound([&] {
            while (!done) {
                if (RunIn(board, "ibbs", {MURALIX_BIN_DIR "/mxl-ibbs", "-IBBSOUT"}, 0, "kill",
                          kWhen)
                        .status != 0) {
                    ++failures;
                }
                ++out_runs;
            }
        });
        std::vector<std::string> posted;
        for (int d = 1; d <= kDoors; ++d) {
            for (int v = 1; v <= kVisits; ++v) {
                posted.push_back("Caller " + std::to_string(d) + " line " + std::to_string(v));
            }
        }
        std::vector<std::thread> doors;
        std::atomic<int> door_failures{0};
        for (int d = 1; d <= kDoors; ++d) {
            doors.emplace_back([&, d] {
                for (int v = 1; v <= kVisits; ++v) {
                    const std::string line =
                        "Caller " + std::to_string(d) + " line " + std::to_string(v);
                    if (Visit(board, d, "Caller " + std::to_string(d), line) != 0) ++door_failures;
                }
            });
        }
        for (std::thread& t : doors) t.join();
        done = true;
        maint.join();
        outbound.join();
        ASSERT_EQ(door_failures.load(), 0);
        ASSERT_EQ(failures.load(), 0);

        std::map<std::string, int> wanted;
        for (const std::string& t : posted) wanted[t] = 1;
        EXPECT_EQ(Count(QuoteTexts(board.Read("wall/MURALIX.DAT"))), wanted) << "round " << round;
        std::vector<std::string> sent = QuoteTexts(board.Read("data/MXL00002.TBI"));
        for (const char* file : {"wall/MURALIX.EXP", "ibbs/MXL-IBBS.TMP", "wall/MXL-IBBS.EXP"}) {
            for (const std::string& t : QuoteTexts(board.Read(file))) sent.push_back(t);
        }
        EXPECT_EQ(Count(sent), wanted) << "round " << round;
        std::map<std::string, int> callers;
        const std::string users = board.Read("wall/PLAYER.DAT");
        for (std::size_t at = 0; at + UserRecord::kSize <= users.size(); at += UserRecord::kSize) {
            ++callers[TrimRight(UserRecord::Decode(users.substr(at, UserRecord::kSize)).name)];
        }
        std::map<std::string, int> one_each;
        for (int d = 1; d <= kDoors; ++d) one_each["Caller " + std::to_string(d)] = 1;
        EXPECT_EQ(callers, one_each) << "round " << round;
        std::printf("round %d: %d maintenance runs, %d outbound runs\n", round, maint_runs.load(),
                    out_runs.load());
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace mx::test
