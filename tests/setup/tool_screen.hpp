// A setup tool run for a screen test: a temporary wall directory, the keys the sysop
// types (all of them known before the run, then the keyboard closes), the fixed
// clock, and the screen the console drew, through a terminal emulator.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/console.hpp"
#include "setup/keyboard.hpp"
#include "setup/tools.hpp"
#include "tests/support/fixed_clock.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/vt_screen.hpp"

namespace mx::test {

class ToolScreen {
  public:
    ToolScreen() : clock_(DateTime{1998, 2, 15, 21, 30, 5}) {}

    const TempDir& wall() const { return wall_; }
    std::string Path(std::string_view name) const { return wall_ / name; }
    FixedClock& clock() { return clock_; }

    // Runs the tool with keys typed in order. Returns false when the keys ran out
    // before the tool was done (the run ended on a closed keyboard).
    bool Run(std::string_view keys, const std::function<void(setup::ToolContext&)>& tool) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        ssize_t written = ::write(fds[1], keys.data(), keys.size());
        ::close(fds[1]);
        bytes_.clear();
        bool finished = true;
        {
            Console console(bytes_, ConsoleOptions{.terminal = true, .colour = true, .utf8 = false},
                            fds[0]);
            setup::ToolContext tools{console, clock_, wall_.path()};
            try {
                tool(tools);
            } catch (const setup::KeyboardClosed&) {
                finished = false;
            }
        }
        ::close(fds[0]);
        screen_ = std::make_unique<VtScreen>();
        screen_->Feed(bytes_);
        return finished && written == static_cast<ssize_t>(keys.size());
    }

    const VtScreen& screen() const { return *screen_; }
    const std::string& bytes() const { return bytes_; }

  private:
    TempDir wall_;
    FixedClock clock_;
    std::string bytes_;
    std::unique_ptr<VtScreen> screen_;
};

}  // namespace mx::test
