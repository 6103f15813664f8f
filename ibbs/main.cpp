// mxl-ibbs: the inter-BBS processor, run from an event or the mailer with one switch per
// job, in the IBBS directory (the one holding MXL-IBBS.CFG).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "common/console.hpp"
#include "common/descriptors.hpp"
#include "common/files.hpp"
#include "common/program.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "ibbs/run.hpp"

namespace {

// The exit statuses promised here are not set in this text's neighbourhood: main hands back what
// RunProcessor returned, so a change to those values or to the switches has to be made here as
// well.
constexpr std::string_view kHelp =
    "Usage: mxl-ibbs -IBBSOUT | -IBBSIN | -RESETALL | -NODELIST | -LOCKOUT\n"
    "       mxl-ibbs --help | --version\n"
    "Run in the IBBS directory (the one holding MXL-IBBS.CFG), from an event or the\n"
    "mailer, with one switch (any letter case):\n"
    "  -IBBSOUT   send the wall's new quotes (on the co-ordinator: to every board)\n"
    "  -IBBSIN    merge the packets the mailer received\n"
    "  -RESETALL  the same as -IBBSOUT\n"
    "  -NODELIST  co-ordinator: send the node list to every board\n"
    "  -LOCKOUT   co-ordinator: send the lockout list to every board\n"
    "Progress goes to MXL-IBBS.LOG in the configured log directory.\n"
    "Exit status: 0 after a job (and for the usage screen without a switch), 1 when a\n"
    "job stopped with its ERROR:nnn line (the cause goes to stderr), 2 for a command\n"
    "line it does not understand (the usage screen, the reason on stderr, no job).\n";

}  // namespace

// Answers a lone standard option without building a console, and otherwise passes every argument
// to RunProcessor, whose status becomes the exit status whatever happens afterwards.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // A standard option counts only when it stands alone: "--help -IBBSIN" has two arguments and
    // goes to RunProcessor as it is.
    if (arguments.size() == 1) {
        if (auto status =
                mx::AnswerStandardOption(arguments[0], "mxl-ibbs", kHelp,
                                         MXL_IBBS_VERSION " (Muralix " MURALIX_VERSION ")")) {
            return *status;
        }
    }

    mx::HoldStandardDescriptors();
    mx::Console console(STDOUT_FILENO, STDIN_FILENO, mx::Console::DetectOptions(STDOUT_FILENO));
    mx::SystemClock clock;
    mx::ibbs::RunOptions options;
    options.config_path = mx::LocalPath(mx::kIbbsConfigName);
    int status = mx::ibbs::RunProcessor(arguments, console, clock, options);
    if (status == mx::ibbs::kUnknownSwitch) {
        std::string tail;
        // The separator is left out while tail is empty, so "-FOO" and "BAR" become "-FOO BAR"
        // with no leading space.
        for (const std::string& argument : arguments) tail += (tail.empty() ? "" : " ") + argument;
        mx::RefuseCommandLine("mxl-ibbs", "unknown switch " + mx::Printable(tail));
    }
    // An exception leaving main would end the process through std::terminate, and the calling
    // event would lose the job's status.
    try {
        console.Restore();
    } catch (const std::exception&) {
        // The run's outcome is already decided and reported.
    }
    return status;
}
