// mx-maint: the nightly maintenance of the wall, run in the wall directory.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/console.hpp"
#include "common/descriptors.hpp"
#include "common/files.hpp"
#include "common/program.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "maint/run.hpp"

namespace {

constexpr std::string_view kUsage =
    "Usage: mx-maint [--help | --version]\n"
    "Run in the wall directory (the one holding MURALIX.CFG), usually from a nightly\n"
    "event: expires old quotes and idle users, counts twit lockouts down, packs the\n"
    "databases and rebuilds the top-twits list. Progress goes to MURALIX.LOG.\n"
    "Exit status: 0 after a complete run, 1 when it stopped on a failure (the file and\n"
    "the reason on stderr), 2 for any other argument (it then does nothing).\n";

}  // namespace

int main(int argc, char** argv) {
    // A mistyped option must not start a real run: --help or --version alone, or nothing.
    if (argc == 2) {
        // No status comes back for an argument that is not a standard option, and control then
        // falls through to the refusal below.
        if (auto status = mx::AnswerStandardOption(argv[1], "mx-maint", kUsage)) return *status;
    }
    if (argc > 1) {
        // Only the first argument is named, whatever the count: "mx-maint --help now" is refused
        // with "unexpected arguments --help".
        return mx::RefuseCommandLine(
            "mx-maint", std::string(argc == 2 ? "unknown argument " : "unexpected arguments ") +
                            mx::Printable(argv[1]));
    }

    // Ahead of anything that opens a file: an open takes the lowest free descriptor number, so
    // with standard output closed a database could land on it and receive the console's text.
    mx::HoldStandardDescriptors();
    mx::Console console(STDOUT_FILENO, -1, mx::Console::DetectOptions(STDOUT_FILENO));
    mx::SystemClock clock;
    // The totals are dropped here; the exit status is whatever RunAndReport makes of the run.
    return mx::RunAndReport(console, "mx-maint", [&] {
        mx::maint::RunMaintenance(console, clock, mx::LocalPath(mx::kWallConfigName));
    });
}
