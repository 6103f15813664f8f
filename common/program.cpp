/*
 * Turns a program's arguments into options and operands, and turns the ways a run can end into an
 * exit status. ParseCommandLine checks each option against the standard ones and the program's
 * own, and throws at the first it cannot accept. The other functions write the answer, refusal or
 * failure and return the status for the caller to pass on.
 */
#include "common/program.hpp"

#include <cstdio>
#include <exception>
#include <string>

namespace mx {

namespace {

constexpr OptionSpec kStandardOptions[] = {{"--help"}, {"-h"}, {"--version"}};

// The standard options are searched first, so a program's own entry under one of those names is
// never reached. The result points into one of the two tables, and the parsed option's name is a
// view of that entry's name.
const OptionSpec* Find(std::string_view name, std::span<const OptionSpec> known) {
    for (const auto& spec : kStandardOptions) {
        if (spec.name == name) return &spec;
    }
    for (const auto& spec : known) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args, std::span<const OptionSpec> known) {
    CommandLine line;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (options_end || arg == "-" || !arg.starts_with("-")) {
            line.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        // Only a "--" argument is split, at its first '=': "--out=a=b" gives "--out" and "a=b".
        // Without one, eq is npos and substr takes the whole argument.
        const auto eq = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
        const std::string_view name = arg.substr(0, eq);
        const OptionSpec* spec = Find(name, known);
        if (spec == nullptr) throw CommandLineError("unknown option " + std::string(name));
        if (!spec->takes_value) {
            if (eq != std::string_view::npos) {
                throw CommandLineError(std::string(name) + " takes no value");
            }
            line.options.push_back({spec->name, {}});
        } else if (eq != std::string_view::npos) {
            line.options.push_back({spec->name, std::string(arg.substr(eq + 1))});
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even "--" or another option; the
            // increment keeps the loop from reading it again.
            line.options.push_back({spec->name, args[++i]});
        } else {
            throw CommandLineError(std::string(name) + " needs a value");
        }
    }
    return line;
}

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
        // Inside the try, so a failure to restore after a good run is also reported and gives 1.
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
