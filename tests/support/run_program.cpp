/*
 * Runs a command in a child process and hands back its exit status and what it wrote, and splits
 * such output into lines. The child sends its streams to files in a temporary directory, applies
 * the requested limits and becomes the program; the parent waits for it and only then reads the
 * files.
 */
#include "tests/support/run_program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/temp_dir.hpp"

namespace mx::test {

namespace {

// In the child: the streams, the directory, the limits and the clock, then the program.
[[noreturn]] void StartInChild(const ProgramRun& run, const std::string& out_path,
                               const std::string& err_path) {
    // Close-on-exec: only the copies on 0, 1 and 2 reach the program.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Setup failures leave with 126 or 125 and a failed exec with 127, so a program's own use of
    // these codes looks the same.
    if (in < 0 || out < 0 || err < 0 || ::chdir(run.directory.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (run.stdout_closed) ::close(1);
    // With SIGXFSZ ignored, which exec preserves, a write past the limit fails with an error
    // instead of killing the program. The limit also covers the captured output files.
    if (run.file_limit != 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{run.file_limit, run.file_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (run.address_space != 0) {
        const rlimit limit{run.address_space, run.address_space};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    }
    std::vector<std::string> words;
    if (!run.when.empty() && !run.stdout_closed) {
        ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
        ::unsetenv("FAKETIME");
        words = {"faketime", "-f", run.when};
    }
    words.insert(words.end(), run.command.begin(), run.command.end());
    std::vector<char*> argv;
    // The pointers refer to the strings inside words, so words must not change from here on.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

Outcome RunProgram(const ProgramRun& run) {
    TempDir capture;
    const std::string out_path = capture / "out", err_path = capture / "err";
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start " + run.command.front());
    // The child leaves by exec or _exit, so it never runs the destructor of capture.
    if (pid == 0) StartInChild(run, out_path, err_path);
    Outcome outcome;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal becomes 128 plus its number, so signal 9 gives 137.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = capture.Read("out");
    outcome.err = capture.Read("err");
    return outcome;
}

// "a\r\nb\r\n" gives a and b, and empty text gives no lines; an unended tail fails the test and is
// left out.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF in:\n" << text;
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace mx::test
