// The kit's costs: an idle door waiting at a menu (wake-ups, that is voluntary context
// switches, and CPU share of one core while the caller reads), drawing a screen, and the
// telnet layer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/records.hpp"
#include "door/kit/kit.hpp"
#include "door/kit/telnet.hpp"
#include "tests/support/test_kit.hpp"

namespace {

using namespace std::chrono_literals;

double CpuSeconds(const rusage& u) {
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A door loop of PollKey and CarrierLost for 10 seconds with no key coming (arg 0: a
// pipe on stdio, 1: a telnet socket): the non-blocking poll a loop of its own pays for.
void BM_IdlePollKeyLoop(benchmark::State& state) {
    int fds[2];
    const bool socket = state.range(0) == 1;
    if (socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, fds) : pipe(fds)) {
        state.SkipWithError("no line");
        return;
    }
    auto k = mx::test::KitOver(socket ? mx::kit::MakeSocketLine(fds[0])
                                      : mx::kit::MakeStdioLine(fds[0], fds[1]));
    double cpu = 0, wall = 0, wakeups = 0;
    for (auto _ : state) {
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + 10s;
        while (std::chrono::steady_clock::now() < end) {
            benchmark::DoNotOptimize(k->PollKey());
            if (k->CarrierLost()) break;
        }
        getrusage(RUSAGE_THREAD, &after);
        cpu += CpuSeconds(after) - CpuSeconds(before);
        wakeups += static_cast<double>(after.ru_nvcsw - before.ru_nvcsw);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
    state.counters["wakeups_per_second"] = wakeups / wall;
    close(fds[0]);
    close(fds[1]);
}
BENCHMARK(BM_IdlePollKeyLoop)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A wall directory for the door program: screens, a configuration without auto-twit (no
// new-user notice), a DOOR32.SYS of the given comm type and handle.
std::string DoorDirectory(const std::string& comm_type, int handle) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("muralix-kit-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto config = mx::ConfigRecord::Defaults();
    config.logs_path = dir.string();
    config.auto_twit_flag = mx::ConfigRecord::kOff;
    std::ofstream(dir / "MURALIX.CFG", std::ios::binary) << config.Encode();
    const auto screens = std::filesystem::path(__FILE__).parent_path().parent_path() / "screens";
    for (const auto& e : std::filesystem::directory_iterator(screens))
        std::filesystem::copy_file(e.path(), dir / e.path().filename());
    std::ofstream(dir / "DOOR32.SYS", std::ios::binary)
        << comm_type << "\r\n"
        << handle << "\r\n38400\r\nBench BBS\r\n1\r\nJo Smith\r\njs\r\n50\r\n45\r\n1\r\n1\r\n";
    return dir.string();
}

// Voluntary context switches and CPU seconds of a process so far, from /proc.
struct ProcessCost {
    bool running = false;
    long wakeups = 0;
    double cpu = 0;
};
ProcessCost CostOf(pid_t pid) {
    ProcessCost cost;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    cost.running = status.good();
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            cost.wakeups = std::stol(line.substr(line.find(':') + 1));
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
    cost.cpu = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return cost;
}

// Drains what the door sends for a while, so it never blocks on a full pipe; what came.
std::string Drain(int fd, std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    std::string got;
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// The door program itself at the wall's menu for 10 seconds, the caller reading (arg 0:
// a stdio door on pipes, 1: an inherited telnet socket, 2: the socket with the sysop's
// console on a terminal beside it, whose status line the door keeps).
void BM_IdleDoorAtMenu(benchmark::State& state) {
    const std::string program = std::string(MURALIX_BIN_DIR) + "/muralix";
    const bool socket = state.range(0) >= 1;
    const bool console = state.range(0) == 2;
    double cpu = 0, wall = 0, wakeups = 0;
    for (auto _ : state) {
        int console_master = -1, console_slave = -1;
        if (console && openpty(&console_master, &console_slave, nullptr, nullptr, nullptr) != 0) {
            state.SkipWithError("no pty");
            return;
        }
        // the sysop's console read as fast as the door writes it
        std::thread console_reader([console_master] {
            char buf[4096];
            while (console_master >= 0 && read(console_master, buf, sizeof buf) > 0) {
            }
        });
        int keys[2], screen[2];
        if (socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, keys) : pipe(keys)) {
            state.SkipWithError("no line");
            return;
        }
        if (socket) {
            screen[0] = dup(keys[1]);
            screen[1] = -1;
        } else if (pipe(screen)) {
            state.SkipWithError("no line");
            return;
        }
        const std::string dir = DoorDirectory(socket ? "2" : "0", socket ? keys[0] : -1);
        const pid_t pid = fork();
        if (pid == 0) {
            if (socket) {
                const int null = open("/dev/null", O_RDWR);
                dup2(null, 0);
                dup2(console ? console_slave : null, 1);
                close(keys[1]);
                close(screen[0]);
            } else {
                dup2(keys[0], 0);
                dup2(screen[1], 1);
                for (int fd : {keys[0], keys[1], screen[0], screen[1]}) close(fd);
            }
            dup2(open("/dev/null", O_WRONLY), 2);
            if (chdir(dir.c_str()) != 0) _exit(126);
            execl(program.c_str(), program.c_str(), "DOOR32.SYS", nullptr);
            _exit(127);
        }
        close(keys[0]);
        if (screen[1] >= 0) close(screen[1]);
        if (console_slave >= 0) close(console_slave);
        signal(SIGPIPE, SIG_IGN);
        Drain(screen[0], 1s);  // the title screen
        if (write(keys[1], "\r", 1) != 1) state.SkipWithError("door gone");
        const std::string menu = Drain(screen[0], 1s);  // the wall and its menu
        const ProcessCost before = CostOf(pid);
        const auto start = std::chrono::steady_clock::now();
        Drain(screen[0], 10s);
        const ProcessCost after = CostOf(pid);
        if (menu.find("(Q)uit") == std::string::npos || !before.running || !after.running)
            state.SkipWithError("the door did not wait at the wall's menu");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += after.cpu - before.cpu;
        wakeups += static_cast<double>(after.wakeups - before.wakeups);
        close(keys[1]);  // the caller hangs up
        close(screen[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        console_reader.join();  // the console's last writer is gone: end of its output
        if (console_master >= 0) close(console_master);
        std::filesystem::remove_all(dir);
    }
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
    state.counters["wakeups_per_second"] = wakeups / wall;
}
BENCHMARK(BM_IdleDoorAtMenu)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// One wall-sized screen: 20 rows of 78 characters, each with a move and a colour.
void BM_DrawScreen(benchmark::State& state) {
    auto k = mx::test::MakeTestKit("Jane Doe", static_cast<int>(state.range(0)));
    mx::test::ScriptLine* line = k.line;
    const std::string text(78, '\xB1');
    for (auto _ : state) {
        line->ClearOutput();
        k->ClearScreen();
        for (int row = 2; row <= 21; ++row) {
            k->MoveCursor(row, 2);
            k->SetColour(row % 16, row % 8);
            k->SendText(text);
        }
        benchmark::DoNotOptimize(line->output().data());
    }
    state.SetBytesProcessed(state.iterations() * 20 * 78);
}
BENCHMARK(BM_DrawScreen)->Arg(1)->Arg(2);

// The client's bytes through the telnet layer: data with commands among it.
void BM_TelnetInput(benchmark::State& state) {
    std::string raw;
    for (int i = 0; i < 1000; ++i) raw += "keys\xff\xfb\x01more\xff\xff";
    std::string out;
    for (auto _ : state) {
        mx::kit::Telnet t;
        out.clear();
        t.Feed(raw, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(t.TakeOutput().size());
    }
    state.SetBytesProcessed(state.iterations() * raw.size());
}
BENCHMARK(BM_TelnetInput);

}  // namespace

BENCHMARK_MAIN();
