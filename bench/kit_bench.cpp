// The kit's costs: an idle door waiting at its key loop (CPU share of one core while
// the caller reads), drawing a screen, and the telnet input filter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "door/kit/kit.hpp"
#include "tests/support/test_kit.hpp"

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A door loop of PollKey and CarrierLost for 10 seconds with no key coming (arg 0: a
// pipe on stdio, 1: a telnet socket). Reports the process's CPU time as a share of the
// wall time: what an idle door costs a core.
void BM_IdleKeyLoop(benchmark::State& state) {
    int fds[2];
    const bool socket = state.range(0) == 1;
    if (socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, fds) : pipe(fds)) {
        state.SkipWithError("no line");
        return;
    }
    auto k = mx::test::KitOver(socket ? mx::kit::MakeSocketLine(fds[0])
                                      : mx::kit::MakeStdioLine(fds[0], fds[1]));
    long polls = 0;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpu0 = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            benchmark::DoNotOptimize(k->PollKey());
            if (k->CarrierLost()) break;
            ++polls;
        }
        cpu += CpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
    state.counters["polls_per_second"] = polls / wall;
    close(fds[0]);
    close(fds[1]);
}
BENCHMARK(BM_IdleKeyLoop)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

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

void BM_TelnetFilter(benchmark::State& state) {
    std::string raw;
    for (int i = 0; i < 1000; ++i) raw += "keys\xff\xfb\x01more\xff\xff";
    std::string out;
    for (auto _ : state) {
        mx::kit::TelnetFilter f;
        out.clear();
        f.Feed(raw, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * raw.size());
}
BENCHMARK(BM_TelnetFilter);

}  // namespace

BENCHMARK_MAIN();
