// The real kit over a scripted line, for tests:
//
//   auto k = mx::test::MakeTestKit("Jane Doe");        // ANSI; pass 2 for AVATAR
//   k.line->Push("hello\r");
//   std::string typed = k->InputField("Name: ", 15, 1, 20);   // "hello"
//   mx::test::VtScreen screen;
//   screen.Feed(k.line->output());                     // FeedAvatar for AVATAR
//   k->DelayTicks(162);                                // returns at once
//   EXPECT_EQ(k.clock->TicksSlept(), 162);
//
// A test kit never sleeps, never reads the real clock and never touches a terminal;
// its clock only moves when the test moves it (k.clock->Advance(...)).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "door/kit/kit.hpp"
#include "tests/support/script_line.hpp"

namespace mx::test {

// A monotonic clock that moves only when told to. Its sleeps are recorded; they move the
// time too unless the clock is made with sleeps_move_time false (then a delay counts
// neither against the time limit nor against the inactivity watch).
class ManualClock final : public kit::MonoClock {
  public:
    explicit ManualClock(bool sleeps_move_time = true) : sleeps_move_time_(sleeps_move_time) {}
    std::chrono::milliseconds Now() override { return now_; }
    void Sleep(std::chrono::milliseconds duration) override;
    void Advance(std::chrono::milliseconds duration) { now_ += duration; }
    // Ticks of 18.2 a second slept so far (each sleep a whole number of ticks).
    long TicksSlept() const { return ticks_slept_; }

  private:
    bool sleeps_move_time_;
    std::chrono::milliseconds now_{0};
    long ticks_slept_ = 0;
};

// A kit, its scripted line and its clock (both owned by the kit).
struct ScriptedKit {
    std::unique_ptr<kit::Kit> kit;
    ScriptLine* line = nullptr;
    ManualClock* clock = nullptr;

    kit::Kit* operator->() const { return kit.get(); }
    kit::Kit& operator*() const { return *kit; }
};

// The caller's name and graphics mode given, 30 minutes, the keys of input, a clock
// whose sleeps are only recorded, the kit's log kept in memory, the caller's charset.
ScriptedKit MakeTestKit(std::string caller_name, int graphics_mode = 1, std::string input = {},
                        kit::Charset charset = kit::Charset::kCp437);

// The real kit over a real line ("Jane Doe", ANSI, 30 minutes, the steady clock).
std::unique_ptr<kit::Kit> KitOver(std::unique_ptr<kit::Line> line);

}  // namespace mx::test
