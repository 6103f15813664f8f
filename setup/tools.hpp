// The setup utility's tools, each started from the main menu on the local console.
// A tool returns to the menu when it is done and throws when a file operation fails;
// the menu shows the failure and goes on.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "common/clock.hpp"
#include "common/console.hpp"
#include "common/records.hpp"

namespace mx::setup {

// What every tool works with: the console, the clock, and the wall directory (the
// current directory the sysop started the utility in).
struct ToolContext {
    Console& console;
    const Clock& clock;
    std::string wall_directory = ".";
};

// An empty line, "Press Any Key to Exit" in white, one key; then back to the menu.
void ReturnPause(Console& console);
// One line naming the file and the reason, then the return pause.
void ReportFailure(Console& console, const std::exception& failure);
// "MURALIX.CFG" of the wall directory, or nothing once a missing or short file has
// been reported (it is never created).
std::optional<ConfigRecord> LoadWallConfig(ToolContext& tools);

void RunConfigEditor(ToolContext& tools);
void RunUserManager(ToolContext& tools);
void RunQuotesManager(ToolContext& tools);
void RunNodelistCompiler(ToolContext& tools);
enum class LogKind { kWall, kIbbs };
void RunLogViewer(ToolContext& tools, LogKind log);
// The reset-all confirmation and, on Y, the reset.
void RunReset(ToolContext& tools);

}  // namespace mx::setup
