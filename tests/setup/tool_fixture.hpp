// The screen tests of the managers, the node-list compiler and the log viewer: records
// written into the wall and read back, the tool run through ToolScreen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.hpp"
#include "tests/support/records.hpp"
#include "tests/setup/tool_screen.hpp"

namespace mx::setup::test {

using mx::test::Bytes;
using mx::test::Records;

// A gtest fixture around ToolScreen, with the wall's records and the checks the tools'
// screen tests share.
class ToolFixture : public ::testing::Test {
  protected:
    // Runs the tool with the keys typed ahead; the keyboard closes after them. True when
    // the tool finished by itself, false when it still waited for a key at the end.
    bool Run(std::string_view keys, const std::function<void(ToolContext&)>& tool) {
        return tool_.Run(keys, tool);
    }

    // A configuration in the wall directory whose IBBS and logs paths are the directory.
    void WriteConfig() {
        ConfigRecord config = ConfigRecord::Defaults();
        config.ibbs_path = dir_.path();
        config.logs_path = dir_.path();
        dir_.Write("MURALIX.CFG", config.Encode());
    }

    const mx::test::VtScreen& screen() const { return tool_.screen(); }
    std::string Dump() const { return tool_.screen().Dump(); }

    // The text at row and column and its colour, as one expectation.
    void ExpectText(int row, int column, std::string_view text, int colour) const {
        EXPECT_EQ(screen().Text(row, column, static_cast<int>(text.size())), text)
            << "row " << row << " column " << column << "\n"
            << Dump();
        EXPECT_EQ(screen().Foreground(row, column), colour)
            << "row " << row << " column " << column;
    }

    mx::test::ToolScreen tool_;
    const mx::test::TempDir& dir_ = tool_.wall();
    const std::string& output_ = tool_.bytes();  // what the tool sent to the screen
};

}  // namespace mx::setup::test
