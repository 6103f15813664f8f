// One run of the processor: the switch, the configuration load, the job, the end of the
// run and the one way out on failure (the step-code line).
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/console.hpp"

namespace mx::ibbs {

enum class Switch { kIbbsOut, kIbbsIn, kResetAll, kNodeList, kLockout };

// The command tail (the arguments joined by blanks), upper-cased and without leading or
// trailing blanks, names exactly one switch; anything else gives nothing.
std::optional<Switch> ParseSwitch(std::span<const std::string> arguments);

// Exit statuses.
inline constexpr int kJobDone = 0;
inline constexpr int kJobFailed = 1;
inline constexpr int kUnknownSwitch = 2;

// The usage screen, line by line on the cleared screen.
void ShowUsage(Console& console);

struct RunOptions {
    std::string config_path;  // "MXL-IBBS.CFG" of the current directory
    std::chrono::milliseconds end_pause{1000};
    std::FILE* errors = stderr;  // why a run failed, beside the step-code line
};

// The whole run; returns the exit status. The usage screen gives 0 without arguments and
// 2 for anything else unknown; a completed job 0; a failure prints the step code in force
// with " - Invalid Configuration Data, Run MXL-UTIL" (and the cause on errors) and gives 1.
int RunProcessor(std::span<const std::string> arguments, Console& console, const Clock& clock,
                 const RunOptions& options);

}  // namespace mx::ibbs
