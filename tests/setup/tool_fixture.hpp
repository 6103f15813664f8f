// Runs one setup tool in a temporary wall directory with scripted keys, and shows what
// it drew through a terminal emulator.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "common/config.hpp"
#include "common/console.hpp"
#include "common/records.hpp"
#include "setup/keyboard.hpp"
#include "setup/tools.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/vt_screen.hpp"

namespace mx::setup::test {

template <typename Record>
std::string Bytes(const std::vector<Record>& records) {
    std::string out;
    for (const Record& r : records) out += r.Encode();
    return out;
}

template <typename Record>
std::vector<Record> Records(const std::string& bytes) {
    std::vector<Record> out;
    for (std::size_t at = 0; at + Record::kSize <= bytes.size(); at += Record::kSize) {
        out.push_back(Record::Decode(std::string_view(bytes).substr(at, Record::kSize)));
    }
    return out;
}

class ToolFixture : public ::testing::Test {
  protected:
    // Runs the tool with the keys typed ahead; the keyboard closes after them. True when
    // the tool finished by itself, false when it still waited for a key at the end.
    bool Run(std::string_view keys, const std::function<void(ToolContext&)>& tool) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        EXPECT_EQ(::write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        ::close(fds[1]);
        output_.clear();
        bool finished = true;
        {
            Console console(
                output_, ConsoleOptions{.terminal = true, .colour = true, .utf8 = false}, fds[0]);
            ToolContext tools{console, clock_, dir_.path()};
            try {
                tool(tools);
            } catch (const KeyboardClosed&) {
                finished = false;
            }
        }
        ::close(fds[0]);
        screen_ = std::make_unique<mx::test::VtScreen>();
        screen_->Feed(output_);
        return finished;
    }

    // A configuration in the wall directory whose IBBS and logs paths are the directory.
    void WriteConfig() {
        ConfigRecord config = ConfigRecord::Defaults();
        config.ibbs_path = dir_.path();
        config.logs_path = dir_.path();
        dir_.Write("MURALIX.CFG", config.Encode());
    }

    const mx::test::VtScreen& screen() const { return *screen_; }
    std::string Dump() const { return screen_->Dump(); }

    // The text at row and column and its colour, as one expectation.
    void ExpectText(int row, int column, std::string_view text, int colour) const {
        EXPECT_EQ(screen_->Text(row, column, static_cast<int>(text.size())), text)
            << "row " << row << " column " << column << "\n"
            << Dump();
        EXPECT_EQ(screen_->Foreground(row, column), colour)
            << "row " << row << " column " << column;
    }

    mx::test::TempDir dir_;
    FixedClock clock_{DateTime{1998, 2, 15, 10, 0, 0}};
    std::string output_;
    std::unique_ptr<mx::test::VtScreen> screen_;
};

}  // namespace mx::setup::test
