// mx-utils: the sysop's setup utility, run on the console in the wall directory.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "common/clock.hpp"
#include "common/console.hpp"
#include "setup/keyboard.hpp"
#include "setup/menu.hpp"

namespace {

constexpr std::string_view kUsage =
    "Usage: mx-utils [--help | --version]\n"
    "The wall's setup utility. Run it on the console in the wall directory (the one\n"
    "holding MURALIX.CFG and the wall's data files) and pick from its menu: the\n"
    "configuration editor, the user and quotes managers, the node-list compiler, the\n"
    "two log viewers and the reset of all wall data. Q leaves it.\n"
    "Exit status: 0 after Quit, 1 when the keyboard closed or the screen failed.\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage.data(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("mx-utils %s\n", MURALIX_VERSION);
            return 0;
        }
        std::fprintf(stderr, "mx-utils: unknown argument %s\n%s", argv[i], kUsage.data());
        return 2;
    }

    // The console restores the terminal when it goes out of scope, at exit and on
    // SIGINT/SIGTERM (Ctrl-C).
    mx::Console console(STDOUT_FILENO, STDIN_FILENO, mx::Console::DetectOptions(STDOUT_FILENO));
    try {
        mx::SystemClock clock;
        mx::setup::ToolContext tools{console, clock, "."};
        mx::setup::RunMainMenu(tools);
        console.Restore();
        return 0;
    } catch (const std::exception& failure) {
        try {
            console.Restore();
        } catch (const std::exception&) {
            // The message below matters more than the screen.
        }
        std::fprintf(stderr, "\nmx-utils: %s\n", failure.what());
        return 1;
    }
}
