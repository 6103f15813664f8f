/*
 * Carries one maintenance run from the configuration to the closing summary. RunMaintenance loads
 * the configuration, opens the log at the path derived from it and builds a RunState, through
 * which the quote and user phases share the date, the output and the counters. The top-twits list
 * is then rebuilt from the user file those phases leave, and the countdown journal is removed only
 * after the log is closed.
 */
#include "maint/run.hpp"

#include "common/config.hpp"
#include "common/files.hpp"
#include "common/removals.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "maint/quote_expiry.hpp"
#include "maint/top_twits.hpp"
#include "maint/user_expiry.hpp"

namespace mx::maint {

namespace {

struct SummaryLine {
    long MaintenanceTotals::*counter;
    std::string_view label;
};
// Printed in this order; a counter without a row here does not appear in the summary.
constexpr SummaryLine kSummary[] = {
    {&MaintenanceTotals::quotes_deleted, " Quotes Deleted"},
    {&MaintenanceTotals::users_deleted, " Users Deleted"},
    {&MaintenanceTotals::twitted_users_updated, " Twitted Users Updated"},
    {&MaintenanceTotals::new_twitted_users, " New Twitted Users"},
};

void PrintSummary(Console& console, const MaintenanceTotals& totals) {
    console.PrintLine();
    for (const SummaryLine& line : kSummary) {
        console.SetColour(10);
        console.Print("#");
        console.SetColour(15);
        console.Print(NumberText(totals.*line.counter));
        console.SetColour(11);
        console.PrintLine(line.label);
    }
}

}  // namespace

std::string RunState::WallFile(std::string_view bare_name) const {
    return FilePath(config.wall_path, bare_name);
}

void RunState::Announce(int colour, std::string_view line) {
    console.SetColour(colour);
    console.PrintLine(line);
    ShowNow();
    log.Write(line);
}

void RunState::ShowNow() {
    if (console.options().terminal) console.Flush();
}

MaintenanceTotals RunMaintenance(Console& console, const Clock& clock,
                                 const std::string& config_path) {
    console.ClearScreen();
    console.SetColour(7);
    console.PrintLine(kTitle);
    console.PrintLine();

    // Loaded before the log is opened, since the log's path comes from it; a failure here has
    // changed nothing but the screen.
    ConfigRecord config = LoadConfig(config_path);
    TextLog log(WallLogPath(config));
    DateTime started = clock.Now();
    log.Write(kLogSeparator);
    log.Write("# MURALIX Maintainance Started on " + DateText(started) + " at " +
              TimeText(started));

    // The date comes from the start time, so a run that passes midnight keeps testing against the
    // day it began.
    RunState run(config, DateText(started), log, console);
    RunQuotePhase(run);
    // Kept removals outlive the posts they took off the wall; after their days nothing
    // can bring those posts back. One atomic replacement: a run redone drops the same.
    const std::size_t dropped = DropOldRemovals(run.WallFile(kKeptRemovalsName), run.today);
    if (dropped > 0) {
        run.log.Write("# Kept Removals Dropped," + NumberText(static_cast<long>(dropped)));
    }
    RunUserPhase(run);
    // Runs after the user phase, so users packed away tonight are not ranked.
    RebuildTopTwits(run.WallFile(kUserDatabaseName), run.WallFile(kTopTwitsName),
                    run.WallFile(kTopTwitsScratchName));

    PrintSummary(console, run.totals);
    console.SetColour(10);
    console.PrintLine();
    run.Announce(10, "# Maintainance Completed Sucessfully");
    // Nothing may write to the log from here on; run.log refers to this same object.
    log.Close();
    // Last of all: until the run is complete, a run after a stop must know that
    // tonight's countdown is done.
    RemoveJournal(run);
    console.SetColour(7);
    console.Flush();
    return run.totals;
}

}  // namespace mx::maint
