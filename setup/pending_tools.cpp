// Stand-ins for the tools still being written on another branch; each real definition
// replaces its weak one here. This file goes once they have all arrived.
#include "setup/tools.hpp"

namespace mx::setup {

namespace {
void NotYetBuilt(ToolContext& tools) {
    tools.console.ClearScreen();
    tools.console.SetColour(12);
    tools.console.PrintLine("This tool is not built yet.");
    ReturnPause(tools.console);
}
}  // namespace

[[gnu::weak]] void RunConfigEditor(ToolContext& tools) {
    NotYetBuilt(tools);
}
[[gnu::weak]] void RunReset(ToolContext& tools) {
    NotYetBuilt(tools);
}
[[gnu::weak]] void RunUserManager(ToolContext& tools) {
    NotYetBuilt(tools);
}
[[gnu::weak]] void RunQuotesManager(ToolContext& tools) {
    NotYetBuilt(tools);
}
[[gnu::weak]] void RunNodelistCompiler(ToolContext& tools) {
    NotYetBuilt(tools);
}
[[gnu::weak]] void RunLogViewer(ToolContext& tools, LogKind) {
    NotYetBuilt(tools);
}

}  // namespace mx::setup
