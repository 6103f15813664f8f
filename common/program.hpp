// What every program's main() shares: the --help and --version answers, and the one
// way out of a batch or console program (the console given back, the failure on stderr).
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "common/console.hpp"

namespace mx {

// The status of a command line a program does not understand: it does nothing else.
inline constexpr int kExitCommandLine = 2;

// Says once on stderr why the command line was refused ("PROGRAM: why (see PROGRAM
// --help)") and gives kExitCommandLine.
int RefuseCommandLine(std::string_view program, std::string_view why);

// For "--help" or "-h": the usage on stdout; for "--version": "PROGRAM VERSION" (the
// version given, or the system's). Returns the exit status (0) when arg was one of them.
std::optional<int> AnswerStandardOption(std::string_view arg, std::string_view program,
                                        std::string_view usage,
                                        std::string_view version = MURALIX_VERSION);

// Runs body; the console is restored whatever happens. A failure is printed on stderr
// as "PROGRAM: what" (on a line of its own) and gives status 1; otherwise 0.
int RunAndReport(Console& console, std::string_view program, const std::function<void()>& body);

}  // namespace mx
