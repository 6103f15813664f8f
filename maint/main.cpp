// mx-maint: the nightly maintenance of the wall, run in the wall directory.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "common/clock.hpp"
#include "common/console.hpp"
#include "common/descriptors.hpp"
#include "common/files.hpp"
#include "common/program.hpp"
#include "common/wall_files.hpp"
#include "maint/run.hpp"

namespace {

constexpr std::string_view kUsage =
    "Usage: mx-maint [--help | --version]\n"
    "Run in the wall directory (the one holding MURALIX.CFG), usually from a nightly\n"
    "event: expires old quotes and idle users, counts twit lockouts down, packs the\n"
    "databases and rebuilds the top-twits list. Progress goes to MURALIX.LOG.\n"
    "Any other argument is ignored, so an event line that passes some still runs.\n"
    "Exit status: 0 after a complete run, 1 when it stopped on a failure.\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (auto status = mx::AnswerStandardOption(argv[i], "mx-maint", kUsage)) return *status;
        // The nightly run reads no command line: whatever an event passes is left alone.
    }

    mx::HoldStandardDescriptors();
    mx::Console console(STDOUT_FILENO, -1, mx::Console::DetectOptions(STDOUT_FILENO));
    mx::SystemClock clock;
    return mx::RunAndReport(console, "mx-maint", [&] {
        mx::maint::RunMaintenance(console, clock, mx::LocalPath(mx::kWallConfigName));
    });
}
