// The return pause every tool ends with, and the one-line report of a failed tool.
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

}  // namespace mx::setup
