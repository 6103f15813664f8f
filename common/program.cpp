#include "common/program.hpp"

#include <cstdio>
#include <exception>
#include <string>

namespace mx {

std::optional<int> AnswerStandardOption(std::string_view arg, std::string_view program,
                                        std::string_view usage, std::string_view version) {
    if (arg == "--help" || arg == "-h") {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    if (arg == "--version") {
        std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(),
                    static_cast<int>(version.size()), version.data());
        return 0;
    }
    return std::nullopt;
}

int RefuseCommandLine(std::string_view program, std::string_view why) {
    const int width = static_cast<int>(program.size());
    std::fprintf(stderr, "%.*s: %.*s (see %.*s --help)\n", width, program.data(),
                 static_cast<int>(why.size()), why.data(), width, program.data());
    return kExitCommandLine;
}

int RunAndReport(Console& console, std::string_view program, const std::function<void()>& body) {
    try {
        body();
        console.Restore();
        return 0;
    } catch (const std::exception& failure) {
        try {
            console.Restore();
        } catch (const std::exception&) {
            // The failure line below matters more than the screen.
        }
        // A console program may stop mid-line: the failure starts a line of its own.
        const char* start = console.options().terminal ? "\n" : "";
        std::fprintf(stderr, "%s%.*s: %s\n", start, static_cast<int>(program.size()),
                     program.data(), failure.what());
        return 1;
    }
}

}  // namespace mx
