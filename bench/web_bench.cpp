// The web page writer over big walls. The first page of a 1,000,000-line wall must cost
// about what it costs on a 100-line wall (only the page's lines are read, from the end
// of the file); writing every line on one page (--all) grows linearly with the wall.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_dir.hpp"
#include "common/clock.hpp"
#include "common/records.hpp"
#include "tests/support/fixed_clock.hpp"
#include "web/site.hpp"

namespace {

// A wall directory of n lines: one post of three lines in every ten, backdrop 3.
class BenchWall {
  public:
    explicit BenchWall(std::size_t lines) : dir_("web"), path_(dir_.path()) {
        std::filesystem::create_directory(path_ + "/out");
        mx::ConfigRecord config = mx::ConfigRecord::Defaults();
        config.backdrop_number = 3;
        config.bbs_name = "Bench BBS";
        Write("MURALIX.CFG", config.Encode());
        std::ofstream wall(path_ + "/MURALIX.DAT", std::ios::binary);
        std::string block;
        for (std::size_t i = 0; i < lines; ++i) {
            mx::QuoteRecord q;
            q.text = "Line " + std::to_string(i) + " of the wall, with <markup> & \"quotes\"";
            q.colour = static_cast<std::int16_t>(8 + i % 8);
            q.posted_by = "Caller Number" + std::to_string(i % 500);
            q.posted_at = "Far Away BBS";
            q.posted_on = "02-14-2026";
            q.continuation = i % 10 < 2 ? 'Y' : 'N';  // records 0, 1 continue record 2
            block += q.Encode();
            if (block.size() > (1 << 20)) {
                wall.write(block.data(), static_cast<std::streamsize>(block.size()));
                block.clear();
            }
        }
        wall.write(block.data(), static_cast<std::streamsize>(block.size()));
        if (!wall) std::abort();
    }
    const std::string& path() const { return path_; }

  private:
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
    }
    mx::bench::BenchDir dir_;
    const std::string& path_;
};

// Each size is laid out once and kept for the whole benchmark program.
const BenchWall& WallOf(std::size_t lines) {
    static std::map<std::size_t, std::unique_ptr<BenchWall>> walls;
    auto& wall = walls[lines];
    if (!wall) wall = std::make_unique<BenchWall>(lines);
    return *wall;
}

void Run(benchmark::State& state, const mx::web::Options& base) {
    const BenchWall& wall = WallOf(static_cast<std::size_t>(state.range(0)));
    mx::web::Options options = base;
    options.out_dir = wall.path() + "/out";
    const mx::FixedClock clock({2026, 2, 15, 10, 5, 0});
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = mx::web::WriteSite(wall.path(), options, clock).lines;
    }
    state.counters["page_lines"] = static_cast<double>(lines);
    state.SetComplexityN(state.range(0));
}

// mx-web --lines 200 --pages 1: the first page only.
void BM_FirstPage(benchmark::State& state) {
    mx::web::Options options;
    options.lines_per_page = 200;
    options.max_pages = 1;
    Run(state, options);
}
// Five repetitions: a single run of about a millisecond is at the mercy of the machine.
BENCHMARK(BM_FirstPage)
    ->Arg(100)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// mx-web --all.
void BM_AllLines(benchmark::State& state) {
    mx::web::Options options;
    options.all = true;
    Run(state, options);
}
BENCHMARK(BM_AllLines)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
