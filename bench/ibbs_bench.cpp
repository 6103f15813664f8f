// The inbound merge (mxl-ibbs -IBBSIN on an ordinary board, run in-process) of a big
// wall packet into a big wall, against reading both files once. The wall's texts are
// indexed once per job, so the merge stays linear: compare the two sizes' merge_s
// (10x the data) and each size's ratio to the plain read.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/bench_dir.hpp"
#include "common/clock.hpp"
#include "common/console.hpp"
#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "ibbs/run.hpp"

namespace {

using Seconds = std::chrono::duration<double>;

// A board's tree: wall, IBBS, data, netmail, inbound and logs directories.
class BenchDir : public mx::bench::BenchDir {
  public:
    BenchDir() : mx::bench::BenchDir("ibbs") {
        for (const char* sub : {"wall", "ibbs", "data", "netmail", "inbound", "logs"}) {
            std::filesystem::create_directory(*this / sub);
        }
    }
};

void WriteRecords(const std::string& path, std::size_t count, std::size_t length,
                  const std::function<std::string(std::size_t)>& record) {
    mx::RecordFile file(path, length);
    file.Truncate(0);
    mx::RecordWriter out(file);
    for (std::size_t i = 0; i < count; ++i) out.Put(record(i));
    out.Flush();
    file.Close();
}

// A board at node 5; a wall of `wall` quotes; a packet of `packet` quotes of which every
// tenth repeats a wall text in other letters and with trailing blanks.
void WriteBoard(const BenchDir& dir, std::size_t wall, std::size_t packet) {
    mx::ConfigRecord config = mx::ConfigRecord::Defaults();
    config.own_address = "1:234/5";
    config.own_zone = 1;
    config.own_net = 234;
    config.own_node = 5;
    config.wall_path = dir / "wall";
    config.ibbs_path = dir / "ibbs";
    config.data_path = dir / "data";
    config.netmail_path = dir / "netmail";
    config.inbound_path = dir / "inbound";
    config.logs_path = dir / "logs";
    WriteRecords(dir / "ibbs/MXL-IBBS.CFG", 1, mx::ConfigRecord::kSize,
                 [&](std::size_t) { return config.Encode(); });
    mx::QuoteRecord q;
    q.colour = 10;
    q.posted_at = "Night Owl BBS";
    q.posted_on = "12-24-1999";
    WriteRecords(dir / "wall/MURALIX.DAT", wall, mx::QuoteRecord::kSize, [&](std::size_t i) {
        q.text = "Quote number " + std::to_string(i) + " on the wall of the night";
        q.posted_by = "Caller " + std::to_string(i % 5000);
        return q.Encode();
    });
    WriteRecords(dir / "inbound/MXL00005.TBO", packet, mx::QuoteRecord::kSize, [&](std::size_t i) {
        q.text =
            i % 10 == 0
                ? mx::Upper("Quote number " + std::to_string(i * 7) + " on the wall of the night  ")
                : "Incoming quote " + std::to_string(i) + " from a board far away";
        q.posted_by = "Remote " + std::to_string(i % 3000);
        return q.Encode();
    });
}

// Reads every record of a file once, in buffers, and touches it.
unsigned ReadOnce(const std::string& path) {
    mx::RecordFile file(path, mx::QuoteRecord::kSize, mx::RecordFile::Mode::kReadOnly);
    mx::RecordReader reader(file, file.CutCount());
    std::string_view record;
    unsigned sum = 0;
    while (reader.Next(record)) sum += static_cast<unsigned char>(record[59]);
    return sum;
}

void BM_InboundMerge(benchmark::State& state) {
    const auto wall = static_cast<std::size_t>(state.range(0));
    const auto packet = static_cast<std::size_t>(state.range(1));
    double baseline = 0, merge = 0;
    char* previous = ::getcwd(nullptr, 0);
    for (auto _ : state) {
        BenchDir dir;
        WriteBoard(dir, wall, packet);

        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadOnce(dir / "wall/MURALIX.DAT") +
                                 ReadOnce(dir / "inbound/MXL00005.TBO"));
        auto t1 = std::chrono::steady_clock::now();
        if (::chdir((dir / "ibbs").c_str()) != 0) std::abort();
        std::string screen;
        mx::Console console(screen, mx::ConsoleOptions{});
        mx::SystemClock clock;
        mx::ibbs::RunOptions options;
        options.config_path = "MXL-IBBS.CFG";
        options.end_pause = std::chrono::milliseconds(0);
        std::vector<std::string> arguments = {"-IBBSIN"};
        int status = mx::ibbs::RunProcessor(arguments, console, clock, options);
        auto t2 = std::chrono::steady_clock::now();
        if (::chdir(previous) != 0) std::abort();
        if (status != 0 || mx::FileSize(dir / "wall/MURALIX.DAT") !=
                               (wall + packet - packet / 10) * mx::QuoteRecord::kSize) {
            state.SkipWithError("the merge failed or merged the wrong records");
            break;
        }
        baseline += Seconds(t1 - t0).count();
        merge += Seconds(t2 - t1).count();
        state.SetIterationTime(Seconds(t2 - t1).count());
    }
    std::free(previous);
    const double n = static_cast<double>(state.iterations());
    state.counters["read_s"] = baseline / n;
    state.counters["merge_s"] = merge / n;
    state.counters["ratio"] = merge / baseline;
    state.counters["us_per_record"] = merge / n * 1e6 / static_cast<double>(wall + packet);
}

BENCHMARK(BM_InboundMerge)
    ->Args({20000, 2000})
    ->Args({200000, 20000})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
