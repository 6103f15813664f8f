// The return pause every tool ends with, the one-line report of a failed tool, and the
// configuration load the tools that need it share.
#include "common/config.hpp"
#include "common/files.hpp"
#include "setup/keyboard.hpp"
#include "setup/tools.hpp"

namespace mx::setup {

void ReturnPause(Console& console) {
    console.PrintLine();
    console.SetColour(15);
    console.Print("Press Any Key to Exit");
    console.Flush();
    ReadKeyOrClose(console);
}

void ReportFailure(Console& console, const std::exception& failure) {
    console.PrintLine();
    console.SetColour(12);
    console.PrintLine(failure.what());
    ReturnPause(console);
}

std::optional<ConfigRecord> LoadWallConfig(ToolContext& tools) {
    try {
        return LoadConfig(FilePath(tools.wall_directory, kWallConfigName));
    } catch (const ConfigError& missing) {
        ReportFailure(tools.console, missing);
        return std::nullopt;
    }
}

}  // namespace mx::setup
