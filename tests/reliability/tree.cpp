#include "tests/reliability/tree.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/text.hpp"
#include "tests/support/board_config.hpp"

namespace mx::test {

namespace {
const char* const kFakeTimeLibrary = [] {
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
          "/usr/lib/faketime/libfaketime.so.1", "/usr/local/lib/faketime/libfaketime.so.1"}) {
        if (::access(path, R_OK) == 0) return path;
    }
    return "libfaketime.so.1";
}();
}  // namespace

Board::Board(BoardOptions options) {
    for (const char* d : {"wall", "ibbs", "data", "netmail", "inbound"}) {
        std::filesystem::create_directory(root / d);
    }
    config = BoardConfig(root.path(), 1, 1, options.own_node);
    config.route_address = "1:1/1";
    config.logs_path = Dir("wall");
    config.bbs_name = "Crash Test BBS";
    config.coordinator_flag = options.coordinator ? ConfigRecord::kOn : ConfigRecord::kOff;
    config.lockout_days = static_cast<std::int16_t>(options.lockout_days);
    Write("wall/MURALIX.CFG", config.Encode());
    Write("ibbs/MXL-IBBS.CFG", config.Encode());
}

void Board::Write(std::string_view relative, std::string_view bytes) const {
    root.Write(relative, bytes);
}

void ForgetFakeClockOf(pid_t pid) {
    const std::string id = std::to_string(pid);
    ::unlink(("/dev/shm/sem.faketime_sem_" + id).c_str());
    ::unlink(("/dev/shm/faketime_shm_" + id).c_str());
}

void UseFakeClock(std::string_view when) {
    ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    ::setenv("LD_PRELOAD", kFakeTimeLibrary, 1);
    ::setenv("FAKETIME", std::string(when).c_str(), 1);
}

RunResult RunIn(const Board& board, std::string_view dir, const std::vector<std::string>& command,
                unsigned fault_after, std::string_view fault, std::string_view when,
                bool as_nobody) {
    const std::string err_path = board.root / ".stderr";
    const std::string out_path = board.root / ".stdout";
    const std::string cwd = board.Dir(dir);
    pid_t pid = ::fork();
    if (pid == 0) {
        // The keys of a caller, when the test wrote them.
        const std::string keys = board.root / ".stdin";
        int in = ::open(::access(keys.c_str(), R_OK) == 0 ? keys.c_str() : "/dev/null", O_RDONLY);
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (as_nobody && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(126);
        }
        if (in < 0 || out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (fault_after > 0) {
            ::setenv("MURALIX_FAULT_AFTER", std::to_string(fault_after).c_str(), 1);
            ::setenv("MURALIX_FAULT", std::string(fault).c_str(), 1);
        } else {
            ::unsetenv("MURALIX_FAULT_AFTER");
        }
        // The fake clock preloaded directly, not through the faketime program: the
        // program killed must be the one whose status we read.
        UseFakeClock(when);
        std::vector<std::string> words(command.begin(), command.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The fake clock keeps a semaphore and a shared-memory block named by the pid; a
    // killed program never removes them, and a later faketime run that is given the same
    // pid would then refuse to start. They are removed while the dead program still
    // holds its pid, so no new process can have taken it.
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    if (info.si_code != CLD_EXITED) ForgetFakeClockOf(pid);
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.err = board.Read(".stderr");
    result.out = board.Read(".stdout");
    return result;
}

std::map<std::string, std::string> Snapshot(const Board& board,
                                            const std::vector<std::string>& files) {
    std::map<std::string, std::string> out;
    for (const std::string& f : files) {
        std::string bytes = board.Read(f);
        // Paths in a configuration name this board's root: the same length everywhere.
        const std::string& root = board.root.path();
        for (std::size_t at = bytes.find(root); at != std::string::npos;
             at = bytes.find(root, at + root.size())) {
            bytes.replace(at, root.size(), std::string(root.size(), '^'));
        }
        out[f] = bytes.size() < 2 ? std::string("<absent>") : bytes;
    }
    return out;
}

std::vector<std::string> QuoteTexts(const std::string& bytes) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at + QuoteRecord::kSize <= bytes.size(); at += QuoteRecord::kSize) {
        out.push_back(TrimRight(QuoteRecord::Decode(bytes.substr(at, QuoteRecord::kSize)).text));
    }
    return out;
}

QuoteRecord Quote(const std::string& text, const std::string& by, const std::string& on,
                  char twitted) {
    QuoteRecord q;
    q.text = text;
    q.colour = 11;
    q.posted_by = by;
    q.posted_at = "Far Away BBS";
    q.posted_on = on;
    q.author_twitted = twitted;
    q.continuation = 'N';
    return q;
}

}  // namespace mx::test
