// What the fuzz targets share: the input as bytes, one scratch wall directory per fuzz
// program (made at the first input, reused by every later one, removed at exit), the
// caller's side of a door visit, and a check that aborts so libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/console.hpp"
#include "common/records.hpp"
#include "common/text_log.hpp"
#include "door/session.hpp"
#include "ibbs/ibbs_log.hpp"
#include "ibbs/run_context.hpp"
#include "ibbs/status_screen.hpp"
#include "maint/run.hpp"
#include "tests/support/fixed_clock.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_kit.hpp"

namespace mx::test {

inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A broken promise of the code under test: said on stderr, then abort (a crash to
// libFuzzer, which saves the input).
[[noreturn]] void FuzzFailure(const char* what, const char* file, int line);
#define MX_FUZZ_CHECK(condition) \
    ((condition) ? (void)0 : ::mx::test::FuzzFailure(#condition, __FILE__, __LINE__))

// The day every target runs on (a Saturday the 14th: quotes and users of the 14th of
// another month expire).
DateTime FuzzToday();

// The configuration of the scratch wall: every path is the directory itself, auto-twit
// and multi-line on, names shown (backdrop 3).
ConfigRecord FuzzConfig(const std::string& directory);

// The scratch wall directory of this fuzz program: the screens of the source tree and
// "MURALIX.CFG" (FuzzConfig) are laid out at the first call.
const TempDir& FuzzWall();

// Removes every file of the scratch wall but the screens and the configuration, so each
// input starts from the same wall.
void ResetFuzzWall();

// A door visit's session in the scratch wall over the real kit and a scripted line that
// holds keys; the configuration read as the door reads it.
struct FuzzVisit {
    explicit FuzzVisit(std::string caller, std::string keys = {}, int graphics = 1);
    FixedClock clock{FuzzToday()};
    ScriptedKit kit;
    std::unique_ptr<door::Session> session;
};

// Runs a step of the door that may end the visit (DoorExit); false when it did.
template <typename Step>
bool DoorStep(Step step) {
    try {
        step();
        return true;
    } catch (const kit::DoorExit&) {
        return false;
    }
}

// A console writing into a string, for the utilities' phases.
struct FuzzConsole {
    std::string sink;
    Console console{sink, ConsoleOptions{}};
};

// A user database of four callers: "Jane Doe" and "Bob Twit" twitted, "Ann Other" due to
// expire today, "Sam Clean" who stays.
std::string FuzzUsers();

// A maintenance run's state over the scratch wall on FuzzToday(), its log in the wall.
struct FuzzMaintenance {
    FuzzMaintenance();
    FuzzConsole console;
    TextLog log;
    maint::RunState run;
};

// An inter-BBS run's context over the scratch wall (which is also its IBBS, data,
// netmail, inbound and log directory, and the current directory), as board 1:2/3 or as
// the co-ordinator.
struct FuzzIbbsRun {
    explicit FuzzIbbsRun(bool coordinator);
    FuzzConsole console;
    FixedClock clock{FuzzToday()};
    ibbs::IbbsLog log;
    ibbs::StatusScreen screen{console.console};
    ibbs::JobStep step = ibbs::JobStep::kStartUp;
    ibbs::RunContext run;
};

// The compiled node list of the co-ordinator 1:2/3 and its boards 1:2/4 and 1:2/5.
std::string FuzzNodeList();

// Quote records: texts "Line 0 of the wall" on, one in three twitted, every fourth a
// continuation.
std::string FuzzQuotes(int count);

// The records a merge of packet into wall must add: each whole record of the packet
// whose text (60 characters, a to z in upper case) neither the wall nor an earlier
// record of the packet has, in packet order.
std::string ExpectedMerge(std::string_view wall, std::string_view packet);

}  // namespace mx::test
