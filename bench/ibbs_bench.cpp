// The inbound merge (mxl-ibbs -IBBSIN on an ordinary board, run in-process) of a big
// wall packet into a big wall, against reading both files once. The wall's texts are
// indexed once per job, so the merge stays linear: compare the two sizes' merge_s
// (10x the data) and each size's ratio to the plain read.
//
// The co-ordinator's outbound job (mxl-ibbs -IBBSOUT, in-process) on node lists of 10,
// 100 and 1,000 boards with 1,000 queued quotes, on the night after the first: every
// board's last packet still in the data directory and 0 or 10,000 sent messages in the
// netmail directory. Beside it, one process writes the same packets with an fsync
// each. Compare run_s per board across the sizes (linear growth), opens and
// bytes_written, and the ratio to the plain writes.
//
// The whole program (mxl-ibbs -IBBSIN as its own process) merging a 20,000-record packet,
// half of it texts the wall has, into a 200,000-record wall, beside cat reading both
// files and appending the new half: ratio is the program's time over cat's, rss_mb the
// program's peak memory; medians of seven runs, the program and cat taking turns to go
// first after the pause the packet needs to settle.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_dir.hpp"
#include "common/clock.hpp"
#include "common/console.hpp"
#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "ibbs/packets.hpp"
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

// The IBBS configuration of node 1:234/node with its directories under dir.
void WriteConfig(const BenchDir& dir, std::int16_t node, bool coordinator) {
    mx::ConfigRecord config = mx::ConfigRecord::Defaults();
    config.own_address = "1:234/" + std::to_string(node);
    config.own_zone = 1;
    config.own_net = 234;
    config.own_node = node;
    if (coordinator) config.coordinator_flag = mx::ConfigRecord::kOn;
    config.wall_path = dir / "wall";
    config.ibbs_path = dir / "ibbs";
    config.data_path = dir / "data";
    config.netmail_path = dir / "netmail";
    config.inbound_path = dir / "inbound";
    config.logs_path = dir / "logs";
    WriteRecords(dir / "ibbs/MXL-IBBS.CFG", 1, mx::ConfigRecord::kSize,
                 [&](std::size_t) { return config.Encode(); });
}

// A board at node 5; a wall of `wall` quotes; a packet of `packet` quotes of which every
// tenth repeats a wall text in other letters and with trailing blanks.
void WriteBoard(const BenchDir& dir, std::size_t wall, std::size_t packet) {
    WriteConfig(dir, 5, false);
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

// A job of mxl-ibbs run in this process, in the board's IBBS directory, its screen kept in
// memory: its exit status and the seconds from the call to its return.
struct JobRun {
    int status = -1;
    double seconds = 0;
};

JobRun RunJobIn(const BenchDir& dir, const std::string& job) {
    char* previous = ::getcwd(nullptr, 0);
    if (::chdir((dir / "ibbs").c_str()) != 0) std::abort();
    std::string screen;
    mx::Console console(screen, mx::ConsoleOptions{});
    mx::SystemClock clock;
    mx::ibbs::RunOptions options;
    options.config_path = "MXL-IBBS.CFG";
    options.end_pause = std::chrono::milliseconds(0);
    std::vector<std::string> arguments = {job};
    JobRun run;
    const auto t0 = std::chrono::steady_clock::now();
    run.status = mx::ibbs::RunProcessor(arguments, console, clock, options);
    run.seconds = Seconds(std::chrono::steady_clock::now() - t0).count();
    if (::chdir(previous) != 0) std::abort();
    std::free(previous);
    return run;
}

void BM_InboundMerge(benchmark::State& state) {
    const auto wall = static_cast<std::size_t>(state.range(0));
    const auto packet = static_cast<std::size_t>(state.range(1));
    double baseline = 0, merge = 0;
    for (auto _ : state) {
        BenchDir dir;
        WriteBoard(dir, wall, packet);
        // Untimed: a packet that has not stood still for a moment is waited for.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));

        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadOnce(dir / "wall/MURALIX.DAT") +
                                 ReadOnce(dir / "inbound/MXL00005.TBO"));
        auto t1 = std::chrono::steady_clock::now();
        const JobRun run = RunJobIn(dir, "-IBBSIN");
        if (run.status != 0 || mx::FileSize(dir / "wall/MURALIX.DAT") !=
                                   (wall + packet - packet / 10) * mx::QuoteRecord::kSize) {
            state.SkipWithError("the merge failed or merged the wrong records");
            break;
        }
        baseline += Seconds(t1 - t0).count();
        merge += run.seconds;
        state.SetIterationTime(run.seconds);
    }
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

// Runs the program (or cat) with its standard output into out, in directory; the
// time it took and its peak resident memory.
struct Child {
    double seconds = 0;
    double cpu_seconds = 0;  // user and system: less shaken by a busy machine
    long max_rss_kb = 0;
    int status = -1;
};

Child Spawn(const std::vector<std::string>& words, const std::string& directory,
            const std::string& out, bool append) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd =
            ::open(out.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (fd < 0 || in < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(fd, 1);
        std::vector<char*> argv;
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    Child child;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    child.seconds = Seconds(std::chrono::steady_clock::now() - t0).count();
    child.max_rss_kb = usage.ru_maxrss;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    child.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return child;
}

void CopyBytes(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// The whole program, mxl-ibbs -IBBSIN, merging a 20,000-record packet (half of it texts
// the wall has) into a 200,000-record wall, beside cat reading both files and appending
// the new half to a copy of the wall: the same files, the same run. ratio = program /
// cat; rss_mb = the program's peak resident memory.
void BM_InboundProgramBesideCat(benchmark::State& state) {
    const auto wall = static_cast<std::size_t>(state.range(0));
    const auto packet = static_cast<std::size_t>(state.range(1));
    BenchDir master;
    WriteBoard(master, wall, 0);
    mx::QuoteRecord q;
    q.colour = 10;
    q.posted_at = "Night Owl BBS";
    q.posted_on = "12-24-1999";
    q.posted_by = "Remote caller";
    auto incoming = [&](std::size_t i) {
        q.text = i % 2 == 0 ? "Quote number " + std::to_string(i * 9) + " on the wall of the night"
                            : "Incoming quote " + std::to_string(i) + " from a board far away";
        return q.Encode();
    };
    WriteRecords(master / "packet", packet, mx::QuoteRecord::kSize, incoming);
    WriteRecords(master / "new-half", packet / 2, mx::QuoteRecord::kSize,
                 [&](std::size_t i) { return incoming(2 * i + 1); });
    // MURALIX_BENCH_PROGRAM names another build's mxl-ibbs to compare with this one.
    const char* other = std::getenv("MURALIX_BENCH_PROGRAM");
    const std::string program = other != nullptr ? other : MURALIX_BIN_DIR "/mxl-ibbs";
    double ratio = 0, program_s = 0, cat_s = 0, program_cpu = 0, cat_cpu = 0;
    long rss = 0;
    static unsigned turn = 0;  // static: each repetition is a call of its own
    for (auto _ : state) {
        state.PauseTiming();
        BenchDir board;
        WriteBoard(board, 0, 0);
        CopyBytes(master / "wall/MURALIX.DAT", board / "wall/MURALIX.DAT");
        CopyBytes(master / "packet", board / "inbound/MXL00005.TBO");
        CopyBytes(master / "wall/MURALIX.DAT", board / "cat-wall");
        // As on a board, where the mailer wrote the packet a while ago: on the disk, and
        // still a moment since its last change.
        ::sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Alternately first after the pause, so that neither side always meets the
        // machine as the pause left it.
        Child run, read, append;
        auto merge = [&] {
            state.ResumeTiming();
            run = Spawn({program, "-IBBSIN"}, board / "ibbs", "/dev/null", false);
            state.PauseTiming();
        };
        const bool merge_first = turn++ % 2 == 0;
        if (merge_first) merge();
        read = Spawn({"cat", master / "wall/MURALIX.DAT", master / "packet"}, board.path(),
                     "/dev/null", false);
        append = Spawn({"cat", master / "new-half"}, board.path(), board / "cat-wall", true);
        if (!merge_first) merge();
        if (run.status != 0 || read.status != 0 || append.status != 0 ||
            mx::FileSize(board / "wall/MURALIX.DAT") != mx::FileSize(board / "cat-wall")) {
            state.SkipWithError("the merge failed or merged the wrong records");
            break;
        }
        state.ResumeTiming();
        program_s = run.seconds;
        cat_s = read.seconds + append.seconds;
        ratio = program_s / cat_s;
        program_cpu = run.cpu_seconds;
        cat_cpu = read.cpu_seconds + append.cpu_seconds;
        rss = run.max_rss_kb;
        state.SetIterationTime(program_s);
    }
    state.counters["program_ms"] = program_s * 1e3;
    state.counters["cat_ms"] = cat_s * 1e3;
    state.counters["ratio"] = ratio;
    state.counters["rss_mb"] = static_cast<double>(rss) / 1024.0;
    state.counters["cpu_ratio"] = program_cpu / cat_cpu;
}

BENCHMARK(BM_InboundProgramBesideCat)
    ->Args({200000, 20000})
    ->Args({20000, 2000})
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// Files opened while counting: every open and directory listing of the process goes
// through these, which count and hand on to the C library's own.
std::atomic<long> g_opens{0};

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

mode_t ModeOf(int flags, va_list arguments) {
    // O_TMPFILE holds O_DIRECTORY's bit: a mode is passed only with O_CREAT or all of it.
    const bool has_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return has_mode ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    ++g_opens;
    return next(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    static const auto next = Next<int (*)(const char*, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    ++g_opens;
    return next(path, flags, mode);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    ++g_opens;
    return next(dir, path, flags, mode);
}

extern "C" DIR* opendir(const char* path) {
    static const auto next = Next<DIR* (*)(const char*)>("opendir");
    ++g_opens;
    return next(path);
}

namespace {

// Bytes the process has written so far, by any write call.
long long BytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    return 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

constexpr long kHubNode = 1;
constexpr std::size_t kQueuedQuotes = 1000;
constexpr std::size_t kLastPacketQuotes = 10;

std::string PacketPath(const BenchDir& dir, long node) {
    return dir / ("data/" + mx::ibbs::PacketName(mx::ibbs::PacketKind::kWallToBoard, node));
}

// A co-ordinator 1:234/1 with boards 2..boards+1, the queue of 1,000 quotes in its export
// file, each board's last packet of 10 quotes in the data directory and `sent` messages
// that attached those packets and were sent (the mailer keeps them), spread over the
// boards.
void WriteHub(const BenchDir& dir, long boards, long sent) {
    WriteConfig(dir, static_cast<std::int16_t>(kHubNode), true);
    WriteRecords(dir / "ibbs/MXL-NODE.DAT", static_cast<std::size_t>(boards) + 1,
                 mx::NodeRecord::kSize, [](std::size_t i) {
                     return mx::NodeRecord{1, 234, static_cast<std::int16_t>(kHubNode + i),
                                           "Board " + std::to_string(i)}
                         .Encode();
                 });
    mx::QuoteRecord q;
    q.colour = 11;
    q.posted_at = "Hub Board";
    q.posted_on = "12-24-1999";
    WriteRecords(dir / "wall/MURALIX.EXP", kQueuedQuotes, mx::QuoteRecord::kSize,
                 [&](std::size_t i) {
                     q.text = "Queued quote " + std::to_string(i) + " for every board";
                     q.posted_by = "Caller " + std::to_string(i % 700);
                     return q.Encode();
                 });
    for (long node = kHubNode + 1; node <= kHubNode + boards; ++node) {
        WriteRecords(PacketPath(dir, node), kLastPacketQuotes, mx::QuoteRecord::kSize,
                     [&](std::size_t i) {
                         q.text = "Last night's quote " + std::to_string(i);
                         return q.Encode();
                     });
    }
    for (long m = 1; m <= sent; ++m) {
        mx::NetmailHeader h;
        h.from_name = "Muralix IBBS";
        h.to_name = "Muralix";
        h.subject = PacketPath(dir, kHubNode + 1 + m % boards);
        h.attributes = mx::NetmailHeader::kPrivate | mx::NetmailHeader::kFileAttached |
                       mx::NetmailHeader::kKillSent | mx::NetmailHeader::kLocal |
                       mx::NetmailHeader::kSent;
        mx::RecordFile message(dir / ("netmail/" + std::to_string(m) + ".msg"), 1);
        message.WriteMany(1, h.Encode() +
                                 "\x01"
                                 "FLAGS KFS DIR\n\r");
        message.Close();
    }
}

// What the job writes, by the plainest means: each board's packet whole, forced to disk.
void WritePacketsPlainly(const BenchDir& dir, long boards) {
    std::filesystem::create_directory(dir / "plain");
    const std::string records = mx::ReadTextFile(dir / "wall/MURALIX.EXP");
    for (long node = kHubNode + 1; node <= kHubNode + boards; ++node) {
        const std::string path = dir / ("plain/" + std::to_string(node));
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 ||
            ::write(fd, records.data(), records.size()) != static_cast<ssize_t>(records.size()) ||
            ::fsync(fd) != 0 || ::close(fd) != 0) {
            std::abort();
        }
    }
}

void BM_CoordinatorOutbound(benchmark::State& state) {
    const long boards = state.range(0);
    const long sent = state.range(1);
    std::vector<double> plain_s, run_s, opens, written;
    unsigned turn = 0;
    for (auto _ : state) {
        BenchDir dir;
        WriteHub(dir, boards, sent);
        ::sync();  // neither side pays for the tree's write-back

        // The plain writes and the job take turns to go first: the second meets a disk
        // still busy with the first's writes.
        std::chrono::steady_clock::time_point t0, t1;
        auto plainly = [&] {
            t0 = std::chrono::steady_clock::now();
            WritePacketsPlainly(dir, boards);
            t1 = std::chrono::steady_clock::now();
            ::sync();
        };
        const bool plain_first = turn++ % 2 == 0;
        if (plain_first) plainly();
        const long opens_before = g_opens;
        const long long written_before = BytesWritten();
        const JobRun run = RunJobIn(dir, "-IBBSOUT");
        opens.push_back(static_cast<double>(g_opens - opens_before));
        written.push_back(static_cast<double>(BytesWritten() - written_before));
        if (!plain_first) {
            ::sync();
            plainly();
        }
        if (run.status != 0 || mx::FileExists(dir / "wall/MURALIX.EXP") ||
            mx::FileSize(PacketPath(dir, kHubNode + boards)) !=
                kQueuedQuotes * mx::QuoteRecord::kSize) {
            state.SkipWithError("the job failed or wrote the wrong packets");
            break;
        }
        plain_s.push_back(Seconds(t1 - t0).count());
        run_s.push_back(run.seconds);
        state.SetIterationTime(run_s.back());
    }
    const double run = Median(run_s);
    const double plain = Median(plain_s);
    state.counters["plain_s"] = plain;
    state.counters["run_s"] = run;
    state.counters["ratio"] = run / plain;
    state.counters["ms_per_board"] = run * 1e3 / static_cast<double>(boards);
    state.counters["opens"] = Median(opens);
    state.counters["bytes_written"] = Median(written);
    state.counters["packet_bytes"] =
        static_cast<double>(boards) * kQueuedQuotes * mx::QuoteRecord::kSize;
}

BENCHMARK(BM_CoordinatorOutbound)
    ->ArgNames({"boards", "sent"})
    ->ArgsProduct({{10, 100, 1000}, {0, 10000}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
