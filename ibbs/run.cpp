/*
 * Runs one job of the processor from its command line to its exit status. ParseSwitch turns the
 * arguments into a switch, RunProcessor loads the configuration, opens the log and the status
 * screen and builds the run context from them, and RunJob picks the job by switch and by whether
 * this node is the co-ordinator. An exception from any of these stages after the switch is known
 * ends in ReportFailure, which uses the step reached and whatever had been opened by then.
 */
#include "ibbs/run.hpp"

#include <exception>

#include "common/config.hpp"
#include "common/files.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "ibbs/coordinator.hpp"
#include "ibbs/distribution.hpp"
#include "ibbs/ibbs_log.hpp"
#include "ibbs/inbound.hpp"
#include "ibbs/outbound.hpp"
#include "ibbs/run_context.hpp"
#include "ibbs/status_screen.hpp"

namespace mx::ibbs {

namespace {

struct SwitchName {
    std::string_view text;
    Switch which;
};
constexpr SwitchName kSwitches[] = {
    {"-IBBSOUT", Switch::kIbbsOut},   {"-IBBSIN", Switch::kIbbsIn},
    {"-RESETALL", Switch::kResetAll}, {"-NODELIST", Switch::kNodeList},
    {"-LOCKOUT", Switch::kLockout},
};

constexpr std::string_view kUsageLines[] = {
    kTitleLine,
    "",
    "",
    "<Usage>",
    "",
    "MXL-IBBS [command]",
    "",
    "[command]",
    "",
    "-IBBSOUT       Process Outgoing Muralix IBBS packets",
    "-IBBSIN        Process Incoming Muralix IBBS packets",
    "-RESETALL      Reset all Walls and User Database",
    "-NODELIST      Export Nodelists",
    "",
    "",
};

constexpr std::string_view kFailureText = " - Invalid Configuration Data, Run MXL-UTIL";

void RunJob(Switch which, RunContext& run) {
    switch (which) {
        case Switch::kIbbsOut:
        case Switch::kResetAll:  // sends, as -IBBSOUT does; no reset travels the network
            // Every outbound job numbers its messages from one scan, made before its
            // start line.
            run.netmail.Scan();
            if (run.coordinator) {
                RunCoordinatorOutbound(run);
            } else {
                RunOutbound(run);
            }
            return;
        case Switch::kIbbsIn:
            if (run.coordinator) {
                RunCoordinatorInbound(run);
            } else {
                RunInbound(run);
            }
            return;
        case Switch::kNodeList:
            RunNodeList(run);
            return;
        case Switch::kLockout:
            RunLockout(run);
            return;
    }
}

// The one way out of a failed run: the step code line on the screen, the log closed as
// far as it can be, the cause on errors; the exit status.
int ReportFailure(Console& console, StatusScreen* screen, IbbsLog* log, std::string_view code,
                  const std::exception& failure, std::FILE* errors) {
    // The screen and the log are handled in separate try blocks, so a console that fails does not
    // keep the log from being closed, and neither keeps the cause from being printed. Screen and
    // log may be null when the failure came before they were made.
    try {
        if (screen != nullptr) screen->Settle();
        console.ClearScreen();
        console.PrintLine(std::string(code) + std::string(kFailureText));
        console.SetColour(7, 0);
        console.Flush();
    } catch (const std::exception&) {
        // The cause below still reaches the sysop.
    }
    try {
        if (log != nullptr) log->Close();
    } catch (const std::exception&) {
    }
    if (errors != nullptr) {
        // The code is a string_view, which need not end in NUL, so its length is passed along with
        // it.
        std::fprintf(errors, "mxl-ibbs: %.*s: %s\n", static_cast<int>(code.size()), code.data(),
                     failure.what());
        std::fflush(errors);
    }
    return kJobFailed;
}

}  // namespace

// The arguments are joined with blanks and must equal a switch as a whole: "-ibbsin" is accepted,
// "-IBBSIN now" is not. No arguments, or only blank ones, give nullopt as well, which the caller
// has to tell apart from an unknown switch.
std::optional<Switch> ParseSwitch(std::span<const std::string> arguments) {
    std::string tail;
    for (const std::string& argument : arguments) {
        if (!tail.empty()) tail += ' ';
        tail += argument;
    }
    tail = Upper(Trim(tail));
    for (const SwitchName& s : kSwitches) {
        if (tail == s.text) return s.which;
    }
    return std::nullopt;
}

void ShowUsage(Console& console) {
    for (std::string_view line : kUsageLines) console.PrintLine(line);
}

int RunProcessor(std::span<const std::string> arguments, Console& console, const Clock& clock,
                 const RunOptions& options) {
    console.ClearScreen();
    std::optional<Switch> which = ParseSwitch(arguments);
    if (!which) {
        ShowUsage(console);
        console.SetColour(7, 0);
        console.Flush();
        // Blank arguments are a plain request for the usage text and count as success; only a word
        // that matched no switch returns kUnknownSwitch.
        bool blank = true;
        for (const std::string& argument : arguments) blank = blank && Trim(argument).empty();
        return blank ? kJobDone : kUnknownSwitch;
    }

    // These three are declared outside the try block so that the handler can still reach them. The
    // optionals are empty until the configuration is loaded, since the log's path comes from it.
    JobStep step = JobStep::kStartUp;
    std::optional<IbbsLog> log;
    std::optional<StatusScreen> screen;
    try {
        ConfigRecord config = LoadConfig(options.config_path);
        log.emplace(IbbsLogPath(config), clock);
        screen.emplace(console);
        screen->Draw();
        RunContext run(config, clock, *log, *screen, step);
        RunJob(*which, run);

        screen->Settle();
        console.PollKey(options.end_pause);
        console.ClearScreen();
        console.SetColour(7, 0);
        console.Flush();
        // Closed inside the try block, so a log that cannot be completed makes the run a failed
        // one, reported like other failures.
        log->Close();
        if (options.errors != nullptr) {
            // Refusals collected in the context do not stop the job: the screen and the log end as
            // in a good run, and the reasons are printed only afterwards. One refusal is enough
            // for kJobFailed, even when no error stream was given to print it on.
            for (const std::string& why : run.refused) {
                std::fprintf(options.errors, "mxl-ibbs: %s\n", Printable(why).c_str());
            }
            std::fflush(options.errors);
        }
        return run.refused.empty() ? kJobDone : kJobFailed;
    } catch (const std::exception& failure) {
        return ReportFailure(console, screen ? &*screen : nullptr, log ? &*log : nullptr,
                             CodeOf(step), failure, options.errors);
    }
}

}  // namespace mx::ibbs
