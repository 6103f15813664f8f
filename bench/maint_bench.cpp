// The nightly run (mx-maint itself, a whole process) over a big wall, beside `cp`
// copying the same two databases in the same run. 10% of the quotes and 10% of the
// users expire; 1% of the users are twitted. Before each timed step the wall is put
// back as it was (not timed); the two are timed alternately, first one then the other,
// and the medians compared. The run streams, so its peak memory must not grow with
// the wall: the two sizes report it side by side.
//
// MURALIX_MAINT_BIN, when set, names another mx-maint to time (an older build, say).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_dir.hpp"
#include "common/clock.hpp"
#include "common/files.hpp"
#include "common/records.hpp"

namespace {

namespace fs = std::filesystem;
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

// The wall's files in dir, with a configuration that names wall as the wall directory.
void WriteWall(const std::string& dir, const std::string& wall, std::size_t quotes,
               std::size_t users) {
    const std::string today = mx::SystemClock().Date();
    mx::ConfigRecord config = mx::ConfigRecord::Defaults();
    config.wall_path = wall;
    config.logs_path = wall;
    {
        mx::RecordFile cfg(dir + "/MURALIX.CFG", mx::ConfigRecord::kSize);
        cfg.Write(1, config.Encode());
    }
    {
        mx::RecordFile file(dir + "/MURALIX.DAT", mx::QuoteRecord::kSize);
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
        mx::RecordFile file(dir + "/PLAYER.DAT", mx::UserRecord::kSize);
        mx::RecordWriter out(file);
        mx::UserRecord u;
        u.first_date = "01-01-2025";
        u.last_time = "21:07";
        for (std::size_t i = 0; i < users; ++i) {
            u.name = "User " + std::to_string(i);
            u.twit_count = static_cast<std::int16_t>(i % 7);
            u.last_date = i % 10 == 0 ? Expiring(today) : Keeping(today);
            u.twit_flag = i % 100 == 1 ? 'Y' : 'N';
            out.Put(u.Encode());
        }
        out.Flush();
    }
}

// Makes dir hold exactly what pristine holds.
void Restore(const std::string& pristine, const std::string& dir) {
    fs::remove_all(dir);
    fs::create_directory(dir);
    for (const auto& entry : fs::directory_iterator(pristine)) {
        fs::copy_file(entry.path(), dir / entry.path().filename());
    }
}

// Runs a program in a directory with its output thrown away; the time it took, or a
// negative time when it failed. max_rss in kilobytes.
double Timed(const std::string& directory, const std::vector<std::string>& argv, long& max_rss) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
        ::dup2(null, 1);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return -1;
    const double took = Seconds(std::chrono::steady_clock::now() - start).count();
    max_rss = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string MaintBinary() {
    const char* other = std::getenv("MURALIX_MAINT_BIN");
    return other != nullptr && *other != '\0' ? other : MURALIX_BIN_DIR "/mx-maint";
}

void BM_MaintenanceRun(benchmark::State& state) {
    const auto quotes = static_cast<std::size_t>(state.range(0));
    const auto users = static_cast<std::size_t>(state.range(1));
    BenchDir dir("maint");
    const std::string pristine = dir / "pristine", wall = dir / "wall", copy = dir / "copy";
    fs::create_directory(pristine);
    WriteWall(pristine, wall, quotes, users);
    const std::vector<std::string> maint = {MaintBinary()};
    const std::vector<std::string> cp = {"/bin/cp", wall + "/MURALIX.DAT", wall + "/PLAYER.DAT",
                                         copy};

    std::vector<double> copy_times, maint_times;
    long max_rss = 0, cp_rss = 0;
    bool maint_first = false;
    for (auto _ : state) {
        double took_copy = 0, took_maint = 0;
        for (int step = 0; step < 2; ++step) {
            Restore(pristine, wall);
            fs::remove_all(copy);
            fs::create_directory(copy);
            if ((step == 0) == maint_first) {
                took_maint = Timed(wall, maint, max_rss);
            } else {
                took_copy = Timed(wall, cp, cp_rss);
            }
        }
        maint_first = !maint_first;
        if (took_maint < 0 || took_copy < 0) {
            state.SkipWithError(took_maint < 0 ? "mx-maint failed" : "cp failed");
            return;
        }
        copy_times.push_back(took_copy);
        maint_times.push_back(took_maint);
        state.SetIterationTime(took_maint);
    }
    const double copy_median = Median(copy_times), maint_median = Median(maint_times);
    state.counters["cp_s"] = copy_median;
    state.counters["maint_s"] = maint_median;
    state.counters["ratio"] = maint_median / copy_median;
    state.counters["maxrss_MB"] = static_cast<double>(max_rss) / 1024.0;
    state.counters["wall_MB"] =
        static_cast<double>(quotes * mx::QuoteRecord::kSize + users * mx::UserRecord::kSize) /
        (1024.0 * 1024.0);
}

BENCHMARK(BM_MaintenanceRun)
    ->Args({100000, 10000})
    ->Args({1000000, 100000})
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
