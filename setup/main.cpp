// mx-utils: the sysop's setup utility, run on the console in the wall directory.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "common/clock.hpp"
#include "common/console.hpp"
#include "common/program.hpp"
#include "common/text.hpp"
#include "setup/keyboard.hpp"
#include "setup/menu.hpp"
#include "setup/new_wall.hpp"

namespace {

constexpr std::string_view kUsage =
    "Usage: mx-utils [--help | --version | --new-wall DIR]\n"
    "The wall's setup utility. Run it on the console in the wall directory (the one\n"
    "holding MURALIX.CFG and the wall's data files) and pick from its menu: the\n"
    "configuration editor, the user and quotes managers, the node-list compiler, the\n"
    "two log viewers and the reset of all wall data. Q leaves it.\n"
    "--new-wall DIR makes DIR (with ibbs, data, netmail, inbound and logs in it),\n"
    "copies the screens and the sample lists into it and opens the utility there; it\n"
    "never overwrites a file that is already there.\n"
    "Exit status: 0 after Quit, 1 when the keyboard closed, the screen failed or\n"
    "--new-wall could not lay out the wall, 2 for an argument it does not understand\n"
    "(it then does nothing).\n";

}  // namespace

int main(int argc, char** argv) {
    const char* new_wall = nullptr;
    for (int i = 1; i < argc; ++i) {
        // --new-wall is taken once and only with an argument after it. A second one, or one that
        // stands last, falls through to the lines below like an argument of another kind.
        if (std::string_view(argv[i]) == "--new-wall" && i + 1 < argc && !new_wall) {
            new_wall = argv[++i];
            continue;
        }
        // A status here means the argument was answered and the run is over; otherwise the
        // argument is refused. Either way the first argument that is not part of --new-wall DIR
        // ends the run.
        if (auto status = mx::AnswerStandardOption(argv[i], "mx-utils", kUsage)) return *status;
        return mx::RefuseCommandLine("mx-utils", "unknown argument " + mx::Printable(argv[i]));
    }
    // Done after the whole command line is read, so "--new-wall w --help" makes no directory, and
    // before the console is set up, so a failure is a plain line on stderr.
    if (new_wall) {
        if (int status = mx::setup::StartNewWall(new_wall); status != 0) return status;
    }

    // The console restores the terminal when it goes out of scope, at exit and on
    // SIGINT/SIGTERM (Ctrl-C).
    mx::Console console(STDOUT_FILENO, STDIN_FILENO, mx::Console::DetectOptions(STDOUT_FILENO));
    mx::SystemClock clock;
    // "." also serves a new wall, because StartNewWall has already made it the current directory.
    mx::setup::ToolContext tools{console, clock, "."};
    return mx::RunAndReport(console, "mx-utils", [&] { mx::setup::RunMainMenu(tools); });
}
