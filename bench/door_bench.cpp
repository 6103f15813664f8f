// The door's two costs that could grow with the data: the time from start to the first
// wall page (the wall reads only the records it shows, so 1,000,000 quotes cost about
// what 100 do), and finding the caller in a big user database (buffered, near the cost
// of reading the file once).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/files.hpp"
#include "common/records.hpp"
#include "common/user_file.hpp"
#include "door/kit/kit.hpp"
#include "door/visit.hpp"
#include "tests/support/fixed_clock.hpp"
#include "tests/support/test_kit.hpp"

namespace {

constexpr std::size_t kUsers = 100000;

std::string MakeDirectory(const std::string& name) {
    auto d = std::filesystem::temp_directory_path() / ("muralix-door-bench-" + name);
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d.string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A wall directory with the given number of quotes, the screens and a configuration.
std::string WallDirectory(std::size_t quotes) {
    const std::string dir = MakeDirectory("wall-" + std::to_string(quotes));
    auto config = mx::ConfigRecord::Defaults();
    config.logs_path = dir;
    config.backdrop_number = 3;
    WriteFile(dir + "/MURALIX.CFG", config.Encode());
    // the screens of the source tree, found from this file's own path
    const auto screens = std::filesystem::path(__FILE__).parent_path().parent_path() / "screens";
    for (const auto& e : std::filesystem::directory_iterator(screens)) {
        std::filesystem::copy_file(e.path(), dir + "/" + e.path().filename().string());
    }
    std::string wall;
    wall.reserve(quotes * mx::QuoteRecord::kSize);
    for (std::size_t i = 0; i < quotes; ++i) {
        mx::QuoteRecord q;
        q.text = "Graffiti line number " + std::to_string(i);
        q.colour = static_cast<std::int16_t>(8 + i % 8);
        q.posted_by = "Jo Smith";
        q.posted_at = "Night Owl BBS";
        q.posted_on = "01-15-2026";
        wall += q.Encode();
    }
    WriteFile(dir + "/MURALIX.DAT", wall);
    return dir;
}

// A whole visit up to the first wall page: the caller presses Enter at the title and the
// carrier drops at the wall's menu.
void BM_StartToFirstWallPage(benchmark::State& state) {
    const std::string dir = WallDirectory(static_cast<std::size_t>(state.range(0)));
    mx::FixedClock clock(mx::DateTime{2026, 1, 15, 21, 7, 45});
    for (auto _ : state) {
        auto k = mx::test::MakeTestKit("Jo Smith", 1, "\r");
        mx::test::ScriptLine* line = k.line;
        try {
            mx::door::RunVisit(*k, clock, dir);
        } catch (const mx::kit::DoorExit&) {
        }
        benchmark::DoNotOptimize(line->output().size());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartToFirstWallPage)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);

std::string UserDirectory() {
    static std::string dir = [] {
        const std::string d = MakeDirectory("users");
        std::string bytes;
        bytes.reserve(kUsers * mx::UserRecord::kSize);
        for (std::size_t i = 0; i < kUsers; ++i) {
            mx::UserRecord u;
            u.name = "Caller Number " + std::to_string(i);
            u.first_date = u.last_date = "01-15-2026";
            u.last_time = "21:07";
            bytes += u.Encode();
        }
        WriteFile(d + "/PLAYER.DAT", bytes);
        return d;
    }();
    return dir;
}

// Reading "PLAYER.DAT" once, in big blocks: the floor for any look-up.
void BM_ReadUserFileOnce(benchmark::State& state) {
    const std::string path = UserDirectory() + "/PLAYER.DAT";
    std::vector<char> buffer(1 << 18);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::size_t total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) break;
            total += static_cast<std::size_t>(n);
        }
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadUserFileOnce)->Unit(benchmark::kMicrosecond);

// The same file record by record through the buffered reader, no look-up.
void BM_ReadUserRecordsOnce(benchmark::State& state) {
    const std::string path = UserDirectory() + "/PLAYER.DAT";
    for (auto _ : state) {
        mx::RecordFile users(path, mx::UserRecord::kSize);
        mx::RecordReader reader(users, users.RoundedCount());
        std::string_view bytes;
        std::size_t total = 0;
        while (reader.Next(bytes)) total += static_cast<unsigned char>(bytes[0]);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadUserRecordsOnce)->Unit(benchmark::kMicrosecond);

void BM_FindLastOf100000Users(benchmark::State& state) {
    const std::string path = UserDirectory() + "/PLAYER.DAT";
    mx::FixedClock clock(mx::DateTime{2026, 1, 15, 21, 7, 45});
    const std::string last = "caller number " + std::to_string(kUsers - 1);
    for (auto _ : state) {
        const auto found = mx::FindOrCreateUser(path, last, clock);
        if (found.created || found.number != kUsers) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found.number);
    }
}
BENCHMARK(BM_FindLastOf100000Users)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
