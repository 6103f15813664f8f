// A built program run as a process in a directory, its output captured: the end-to-end
// tests' one way to start a program and read what it said.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mx::test {

struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

struct ProgramRun {
    std::string directory;             // where it runs
    std::vector<std::string> command;  // the program's path, then its arguments
    // "yyyy-mm-dd hh:mm:ss": the clock stands still there (faketime; waits still on the
    // real monotonic clock). Empty: the real clock.
    std::string when;
    // Started with no standard output at all (and on the real clock: faketime needs one).
    bool stdout_closed = false;
    // When not 0, caps the size of every file the run writes (RLIMIT_FSIZE): a write
    // past it fails instead of killing the program.
    std::uint64_t file_limit = 0;
    // When not 0, the most address space the program may take (RLIMIT_AS).
    std::uint64_t address_space = 0;
};

// Runs it with standard input from /dev/null and waits for it.
Outcome RunProgram(const ProgramRun& run);

// The lines of a CR LF text file (a log); a line without its CR LF fails the test.
std::vector<std::string> CrLfLines(const std::string& text);

}  // namespace mx::test
