// One maintenance run (mx-maint itself) over a big wall, against reading and writing
// both databases once. Quotes: 10% expire; users: 5% expire, 1% of them twitted (1,000
// of 100,000). The run streams, so its peak memory must not grow with the wall: the
// two sizes report it side by side.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_dir.hpp"
#include "common/clock.hpp"
#include "common/files.hpp"
#include "common/records.hpp"

namespace {

using Seconds = std::chrono::duration<double>;

using mx::bench::BenchDir;

// "mm-dd-yyyy" with the same day of the month as today in another month, or another day.
std::string Expiring(const std::string& today) {
    int month = std::atoi(today.substr(0, 2).c_str()) % 12 + 1;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%s-2025", month, today.substr(3, 2).c_str());
    return buf;
}
std::string Keeping(const std::string& today) {
    int day = std::atoi(today.substr(3, 2).c_str()) % 28 + 1;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s-%02d-2025", today.substr(0, 2).c_str(), day);
    return buf;
}

void WriteWall(const BenchDir& dir, std::size_t quotes, std::size_t users) {
    const std::string today = mx::SystemClock().Date();
    mx::ConfigRecord config = mx::ConfigRecord::Defaults();
    config.wall_path = dir.path();
    config.logs_path = dir.path();
    {
        mx::RecordFile cfg(dir / "MURALIX.CFG", mx::ConfigRecord::kSize);
        cfg.Write(1, config.Encode());
    }
    {
        mx::RecordFile file(dir / "MURALIX.DAT", mx::QuoteRecord::kSize);
        mx::RecordWriter out(file);
        mx::QuoteRecord q;
        q.colour = 10;
        q.posted_at = "Night Owl BBS";
        for (std::size_t i = 0; i < quotes; ++i) {
            q.text = "Quote number " + std::to_string(i) + " on the wall of the night";
            q.posted_by = "Caller " + std::to_string(i % 5000);
            q.posted_on = i % 10 == 0 ? Expiring(today) : Keeping(today);
            out.Put(q.Encode());
        }
        out.Flush();
    }
    {
        mx::RecordFile file(dir / "PLAYER.DAT", mx::UserRecord::kSize);
        mx::RecordWriter out(file);
        mx::UserRecord u;
        u.first_date = "01-01-2025";
        u.last_time = "21:07";
        for (std::size_t i = 0; i < users; ++i) {
            u.name = "User " + std::to_string(i);
            u.twit_count = static_cast<std::int16_t>(i % 7);
            u.last_date = i % 20 == 0 ? Expiring(today) : Keeping(today);
            u.twit_flag = i % 100 == 1 ? 'Y' : 'N';
            out.Put(u.Encode());
        }
        out.Flush();
    }
}

// Reads a database in buffers and writes it to a copy once, synced like a pack.
void CopyOnce(const std::string& source, const std::string& target, std::size_t length) {
    mx::RecordFile in(source, length);
    mx::RecordFile out(target, length);
    out.Truncate(0);
    mx::RecordWriter writer(out);
    mx::RecordReader reader(in, in.CutCount());
    std::string_view record;
    while (reader.Next(record)) writer.Put(record);
    writer.Flush();
    out.Sync();
    out.Close();
    mx::DeleteFile(target);
}

// Runs mx-maint in the directory; returns false on failure. max_rss in kilobytes.
bool RunMaint(const std::string& directory, long& max_rss) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
        ::dup2(null, 1);
        ::execl(MURALIX_BIN_DIR "/mx-maint", "mx-maint", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return false;
    max_rss = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_MaintenanceRun(benchmark::State& state) {
    const auto quotes = static_cast<std::size_t>(state.range(0));
    const auto users = static_cast<std::size_t>(state.range(1));
    double baseline = 0, run = 0;
    long max_rss = 0;
    for (auto _ : state) {
        BenchDir dir("maint");
        WriteWall(dir, quotes, users);

        auto t0 = std::chrono::steady_clock::now();
        CopyOnce(dir / "MURALIX.DAT", dir / "COPY.DAT", mx::QuoteRecord::kSize);
        CopyOnce(dir / "PLAYER.DAT", dir / "COPY.USR", mx::UserRecord::kSize);
        auto t1 = std::chrono::steady_clock::now();
        if (!RunMaint(dir.path(), max_rss)) {
            state.SkipWithError("mx-maint failed");
            return;
        }
        auto t2 = std::chrono::steady_clock::now();
        baseline += Seconds(t1 - t0).count();
        run += Seconds(t2 - t1).count();
        state.SetIterationTime(Seconds(t2 - t1).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["copy_s"] = baseline / n;
    state.counters["maint_s"] = run / n;
    state.counters["ratio"] = run / baseline;
    state.counters["maxrss_MB"] = static_cast<double>(max_rss) / 1024.0;
    state.counters["wall_MB"] =
        static_cast<double>(quotes * mx::QuoteRecord::kSize + users * mx::UserRecord::kSize) /
        (1024.0 * 1024.0);
}

BENCHMARK(BM_MaintenanceRun)
    ->Args({100000, 10000})
    ->Args({1000000, 100000})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
