// Packing a 100,000-record quote database with 10% marked, against copying the same
// file once: the pack maps the database a window at a time and writes the kept
// stretches in gathered writes, so it stays near the copy's cost.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/files.hpp"
#include "common/pack.hpp"
#include "common/records.hpp"

namespace {

constexpr std::size_t kQuotes = 100000;

std::string Directory() {
    static std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / "muralix-pack-bench";
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

const std::string& WallBytes() {
    static std::string bytes = [] {
        std::string all;
        all.reserve(kQuotes * mx::QuoteRecord::kSize);
        for (std::size_t i = 0; i < kQuotes; ++i) {
            mx::QuoteRecord q;
            q.text = "Quote number " + std::to_string(i);
            q.colour = 10;
            q.posted_by = i % 10 == 0 ? "<DELETED>" : "Jo Smith";
            q.posted_at = "Night Owl BBS";
            q.posted_on = "01-15-2026";
            all += q.Encode();
        }
        return all;
    }();
    return bytes;
}

void WriteWall(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(WallBytes().data(), static_cast<std::streamsize>(WallBytes().size()));
}

void BM_CopyWallOnce(benchmark::State& state) {
    std::string source = Directory() + "/COPY.DAT", target = Directory() + "/COPY.OUT";
    WriteWall(source);
    for (auto _ : state) {
        std::filesystem::copy_file(source, target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    state.counters["records"] = kQuotes;
}

void BM_PackWallTenPercentMarked(benchmark::State& state) {
    std::string db = Directory() + "/MURALIX.DAT", pack = Directory() + "/MURALIX.PAK";
    for (auto _ : state) {
        state.PauseTiming();
        WriteWall(db);
        state.ResumeTiming();
        mx::PackResult r = mx::PackQuotes(db, pack);
        benchmark::DoNotOptimize(r);
    }
    state.counters["records"] = kQuotes;
}

// The pack also syncs its result to disk before the rename, which the copy does not.
BENCHMARK(BM_CopyWallOnce)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PackWallTenPercentMarked)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
