// A wall directory for door tests: configuration, screens and data files in a temporary
// directory, a scripted kit, a fixed clock, and the caller's screen as a terminal
// emulator shows it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "door/session.hpp"
#include "door/visit.hpp"
#include "tests/door/test_kit.hpp"
#include "tests/support/fixed_clock.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/vt_screen.hpp"

namespace mx::door {

class DoorTest : public ::testing::Test {
  protected:
    DoorTest() {
        config.logs_path = dir.path();
        config.bbs_name = "Test Board";
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(MURALIX_SOURCE_DIR) + "/screens")) {
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
        }
    }

    // A session as the visit has it after the configuration was read and the caller
    // looked up.
    Session& Start(const std::string& caller = "Jo Smith", int graphics = 1) {
        dir.Write("MURALIX.CFG", config.Encode());
        kit = std::make_unique<mx::test::TestKit>(caller, graphics);
        session = std::make_unique<Session>(*kit, clock, dir.path());
        LoadConfiguration(*session);
        LookUpCaller(*session);
        session->OpenLog();
        return *session;
    }

    // Runs a step that is expected to end the program through the kit.
    template <typename Step>
    void ExpectExit(Step step) {
        EXPECT_THROW(step(), kit::DoorExit);
    }

    mx::test::VtScreen& Screen() {
        screen = std::make_unique<mx::test::VtScreen>();
        screen->Feed(kit->output);
        return *screen;
    }

    // The screen as it stood just before the n-th ClearScreen (from 0; negative counts
    // from the last).
    mx::test::VtScreen& ScreenBeforeClear(int n) {
        const auto& clears = kit->clears;
        const std::size_t index = n < 0 ? clears.size() + n : static_cast<std::size_t>(n);
        screen = std::make_unique<mx::test::VtScreen>();
        screen->Feed(
            kit->output.substr(0, index < clears.size() ? clears[index] : kit->output.size()));
        return *screen;
    }

    void AddQuote(const std::string& text, int colour = 10, const std::string& by = "Ann Other",
                  char continuation = 'N') {
        mx::QuoteRecord q;
        q.text = text;
        q.colour = static_cast<std::int16_t>(colour);
        q.posted_by = by;
        q.posted_at = "Far Board";
        q.posted_on = "03-01-1998";
        q.continuation = continuation;
        mx::AppendRecord(dir / "MURALIX.DAT", mx::QuoteRecord::kSize, q.Encode(),
                         mx::CountRule::kRounded);
    }

    std::vector<mx::QuoteRecord> Quotes(const std::string& name = "MURALIX.DAT") const {
        std::vector<mx::QuoteRecord> out;
        const std::string bytes = dir.Read(name);
        for (std::size_t at = 0; at + mx::QuoteRecord::kSize <= bytes.size();
             at += mx::QuoteRecord::kSize) {
            out.push_back(mx::QuoteRecord::Decode(bytes.substr(at, mx::QuoteRecord::kSize)));
        }
        return out;
    }

    std::vector<mx::UserRecord> Users() const {
        std::vector<mx::UserRecord> out;
        const std::string bytes = dir.Read("PLAYER.DAT");
        for (std::size_t at = 0; at + mx::UserRecord::kSize <= bytes.size();
             at += mx::UserRecord::kSize) {
            out.push_back(mx::UserRecord::Decode(bytes.substr(at, mx::UserRecord::kSize)));
        }
        return out;
    }

    std::vector<std::string> LogLines() const { return mx::SplitLines(dir.Read("MURALIX.LOG")); }

    mx::test::TempDir dir;
    mx::ConfigRecord config = mx::ConfigRecord::Defaults();
    mx::FixedClock clock{mx::DateTime{1998, 3, 7, 21, 7, 45}};
    std::unique_ptr<mx::test::TestKit> kit = std::make_unique<mx::test::TestKit>();
    std::unique_ptr<Session> session;
    std::unique_ptr<mx::test::VtScreen> screen;
};

}  // namespace mx::door
