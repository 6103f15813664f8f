/*
 * Builds kits for tests, either over scripted input with a hand-moved clock or over a line the
 * caller supplies with the steady clock. The manual clock turns each sleep into a tick count and
 * returns at once.
 */
#include "tests/support/test_kit.hpp"

#include <cmath>

#include "common/clock.hpp"

namespace mx::test {

void ManualClock::Sleep(std::chrono::milliseconds duration) {
    // Rounds to the nearest tick, since a delay in whole milliseconds is seldom exact: 8901 ms at
    // 18.2 ticks a second is 161.998, counted as 162.
    ticks_slept_ += std::lround(static_cast<double>(duration.count()) * kTicksPerSecond / 1000.0);
    if (sleeps_move_time_) now_ += duration;
}

ScriptedKit MakeTestKit(std::string caller_name, int graphics_mode, std::string input,
                        kit::Charset charset) {
    auto line = std::make_unique<ScriptLine>(std::move(input));
    auto clock = std::make_unique<ManualClock>(false);
    ScriptedKit k;
    // Plain pointers are taken before ownership moves into the kit; they are valid only while it
    // lives.
    k.line = line.get();
    k.clock = clock.get();
    kit::CallerInfo caller;
    caller.kind = "TEST";
    caller.caller_name = std::move(caller_name);
    caller.graphics_mode = graphics_mode;
    caller.line = kit::LineKind::kStdio;
    kit::KitOptions options;
    options.charset = charset;
    k.kit =
        std::make_unique<kit::Kit>(std::move(caller), std::move(line), std::move(clock), options);
    return k;
}

std::unique_ptr<kit::Kit> KitOver(std::unique_ptr<kit::Line> line) {
    kit::CallerInfo caller;
    caller.kind = "TEST";
    caller.caller_name = "Jane Doe";
    caller.line = kit::LineKind::kStdio;
    return std::make_unique<kit::Kit>(std::move(caller), std::move(line),
                                      std::make_unique<kit::SteadyMonoClock>(), kit::KitOptions{});
}

}  // namespace mx::test
