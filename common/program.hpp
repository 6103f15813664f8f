// What every program's main() shares: reading its options, the --help and --version
// answers, the refusal of a command line it does not understand, and the one way out of
// a batch or console program (the console given back, the failure on stderr).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.hpp"

namespace mx {

// A command line the program does not understand; what() says why in a few words.
class CommandLineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An option a program takes: "--name" alone, or with a value as "--name VALUE" or
// "--name=VALUE".
struct OptionSpec {
    std::string_view name;
    bool takes_value = false;
};

struct CommandLine {
    struct Option {
        std::string_view name;
        std::string value;  // empty for an option without one
    };
    std::vector<Option> options;        // in the order given
    std::vector<std::string> operands;  // the other arguments ("-" among them), in order
};

// Reads the arguments after the program's name. "--help", "-h" and "--version" are
// always known; after "--" every argument is an operand. Throws CommandLineError for an
// unknown option, a value missing or given to an option that takes none.
CommandLine ParseCommandLine(std::span<const char* const> args, std::span<const OptionSpec> known);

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
