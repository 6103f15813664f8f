// Keys, the input field and the kit's own ways out (carrier watch, time limit,
// inactivity), over a scripted line and a clock that only the test moves.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "door/kit/kit.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/test_kit.hpp"
#include "tests/support/vt_screen.hpp"

namespace {

using namespace std::chrono_literals;
using mx::test::VtScreen;

// Runs the script dry: the end of the scripted input counts as carrier loss, and that ends the
// loop. A poll may return an empty string without a key, so empties are skipped. The carrier is
// tested before the poll, not between poll and push, so a key that has been read is always kept.
std::vector<std::string> AllKeys(mx::kit::Kit& k) {
    std::vector<std::string> keys;
    while (!k.CarrierLost()) {
        std::string key = k.PollKey();
        if (!key.empty()) keys.push_back(key);
    }
    return keys;
}

// The script is built with an explicit length because it holds a NUL as part of CR NUL; a plain C
// string would stop there.
TEST(Keys, ExtendedKeysAreOneKeyAndEnterIsOneKey) {
    // CR LF, CR NUL, a bare CR and a bare LF are each one Enter
    const std::string script(
        "a\x1b[A\x1bOP\r\n\r\0\rb\n\x1b[15~\x1b\x1b[1;5C\x7f"
        "c",
        29);
    // The three "\r" in a row come from CR LF, CR NUL and the bare CR before "b". The lone "\x1b"
    // is the Esc that stands directly before another Esc: a second Esc cannot continue a sequence,
    // so the first is a key by itself.
    const std::vector<std::string> expected = {"a",         "\x1b[A", "\x1bOP", "\r",       "\r",
                                               "\r",        "b",      "\r",     "\x1b[15~", "\x1b",
                                               "\x1b[1;5C", "\x7f",   "c"};
    auto k = mx::test::MakeTestKit("Jane Doe", 1, script);
    EXPECT_EQ(AllKeys(*k), expected);
}

// An Esc may be the start of a longer sequence, so the kit has to look at what follows. With the
// input at its end nothing can follow, and the Esc must come out as a key instead of being held
// back or dropped.
TEST(Keys, LoneEscAtTheEndIsAnEscKey) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1, "x\x1b");
    EXPECT_EQ(AllKeys(*k), (std::vector<std::string>{"x", "\x1b"}));
}

TEST(Keys, PollKeyReturnsEmptyAndCarrierLostAtEndOfInput) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1, "q");
    EXPECT_EQ(k->PollKey(), "q");
    EXPECT_FALSE(k->CarrierLost());  // the last key is still the caller's
    // Loss shows up on the poll after the last key, so an empty key has to be followed by a look
    // at CarrierLost() to tell "nothing yet" from "gone".
    EXPECT_EQ(k->PollKey(), "");
    EXPECT_TRUE(k->CarrierLost());
}

struct FieldCase {
    const char* name;
    std::string keys;
    // Both the number of characters accepted and the number of columns drawn: with width 5,
    // "abcdefgh" gives "abcde" and the rest is dropped.
    int width;
    std::string result;
    // Must not be longer than width, since CheckField pads it with width - shown.size() blanks and
    // that unsigned difference would wrap.
    std::string shown;  // the field on screen afterwards (from its first column)
};

class Field : public ::testing::TestWithParam<FieldCase> {};

// Declared ahead because the parameterised test below calls it before its definition.
void CheckField(const FieldCase& c, int graphics);

TEST_P(Field, TypesEditsAndEnds) {
    for (const int graphics : {1, 2}) {
        SCOPED_TRACE(graphics == 1 ? "ANSI" : "AVATAR");
        CheckField(GetParam(), graphics);
    }
}

// Runs one field in the given graphics mode and judges it by replaying the sent bytes on a screen
// model, so ANSI and AVATAR can share the same expectations although their bytes differ. The
// "next" sent afterwards makes the cursor position and the colours left behind visible.
void CheckField(const FieldCase& c, int graphics) {
    auto k = mx::test::MakeTestKit("Jane Doe", graphics, c.keys);
    mx::test::ScriptLine* line = k.line;
    k->ClearScreen();
    k->MoveCursor(5, 1);
    // Differs from the field's 15 on 1 in both parts, so colours that are not restored would show
    // on the next row.
    k->SetColour(14, 0);
    const std::string text = k->InputField("Name: ", 15, 1, c.width);
    EXPECT_EQ(text, c.result);
    k->SendText("next");
    VtScreen screen;
    if (graphics == 1)
        screen.Feed(line->output());
    else
        screen.FeedAvatar(line->output());
    EXPECT_EQ(screen.Text(5, 1, 6), "Name: ");
    EXPECT_EQ(screen.Foreground(5, 1), 14);
    // The prompt fills columns 1 to 6, so the field starts at 7. Comparing the padded width also
    // proves that erased characters are gone: "abc", two deletions and "d" must show as "ad" and
    // eight blanks.
    EXPECT_EQ(screen.Text(5, 7, c.width), c.shown + std::string(c.width - c.shown.size(), ' '))
        << screen.Dump();
    // the field is drawn in its colours over its whole width
    EXPECT_EQ(screen.Background(5, 7), 1);
    // Last column of the field and the first one past it: with width 10 the field covers 7 to 16,
    // and 17 must be back on background 0.
    EXPECT_EQ(screen.Background(5, 6 + c.width), 1);
    EXPECT_EQ(screen.Background(5, 7 + c.width), 0);
    // colours restored and a line end sent
    EXPECT_EQ(screen.Text(6, 1, 4), "next");
    EXPECT_EQ(screen.Foreground(6, 1), 14);
    EXPECT_EQ(screen.Background(6, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Field,
    ::testing::Values(FieldCase{"Plain", "Hello\r", 10, "Hello", "Hello"},
                      FieldCase{"WidthLimit", "abcdefgh\r", 5, "abcde", "abcde"},
                      FieldCase{"Backspace",
                                "abc\b\x7f"
                                "d\r",
                                10, "ad", "ad"},
                      FieldCase{"BackspaceOnEmpty", "\b\bx\r", 10, "x", "x"},
                      FieldCase{"EscClears", "abc\x1bxy\r", 10, "xy", "xy"},
                      FieldCase{"ArrowsIgnored", "a\x1b[Db\x1b[C\x1bOA\r", 10, "ab", "ab"},
                      FieldCase{"ControlsIgnored",
                                "a\tb\x01\x07"
                                "c\r",
                                10, "abc", "abc"},
                      FieldCase{"EmptyEnter", "\r\n", 10, "", ""},
                      FieldCase{"Cp437Letter", "\x82t\xe9\r", 10, "\x82t\xe9", "\x82t\xe9"}),
    [](const auto& info) { return std::string(info.param.name); });

// The script has no Enter, so the field can end just through the loss of the carrier. With the
// watch on, that is thrown as DoorExit and the half-typed text is not returned.
TEST(FieldCarrier, WatchedCarrierLossEndsTheProgram) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1, "abc");
    k->WatchCarrier(true);
    try {
        k->InputField("> ", 15, 0, 20);
        FAIL() << "InputField returned";
    } catch (const mx::kit::DoorExit& e) {
        EXPECT_EQ(e.status, mx::kit::kExitCarrierLost);
    }
}

// Without the watch the same script returns normally. The text alone looks like a finished entry,
// so a caller has to ask CarrierLost() to know that no Enter came.
TEST(FieldCarrier, UnwatchedCarrierLossReturnsWhatWasTyped) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1, "abc");
    EXPECT_EQ(k->InputField("> ", 15, 0, 20), "abc");
    EXPECT_TRUE(k->CarrierLost());
}

TEST(Limits, InactivityEndsTheProgramWithANotice) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1, "ab");
    mx::test::ScriptLine* line = k.line;
    EXPECT_EQ(k->PollKey(), "a");
    k.clock->Advance(299s);
    EXPECT_EQ(k->PollKey(), "b");  // a key resets the watch
    k.clock->Advance(299s);
    // Queued before the poll so that a key is waiting. By now 598 seconds have passed in all, but
    // no gap between keys is over 299, so nothing ends yet.
    line->Push("c");
    EXPECT_EQ(k->PollKey(), "c");
    // Reaching the limit is enough: 299 seconds pass, 300 end the program.
    k.clock->Advance(300s);
    try {
        k->PollKey();
        FAIL() << "no time-out";
    } catch (const mx::kit::DoorExit& e) {
        EXPECT_EQ(e.status, mx::kit::kExitInactivity);
    }
    EXPECT_NE(line->output().find(mx::kit::kInactivityNotice), std::string::npos);
}

TEST(Limits, TimeLimitEndsTheProgramEvenInsideAField) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1);
    mx::test::ScriptLine* line = k.line;
    // 30 minutes of keys, one every 4 minutes
    for (int i = 0; i < 7; ++i) {
        line->Push("k");
        EXPECT_EQ(k->PollKey(), "k");
        k.clock->Advance(4min);
    }
    // No Enter follows, so the field cannot return by itself. The clock then stands at 7 * 4 + 2 =
    // 30 minutes. The last key was read at minute 24, so the inactivity limit has passed too, and
    // the time limit is the one that must be reported.
    line->Push("ab");
    k.clock->Advance(2min);
    try {
        k->InputField("> ", 15, 0, 20);
        FAIL() << "no time limit";
    } catch (const mx::kit::DoorExit& e) {
        EXPECT_EQ(e.status, mx::kit::kExitTimeLimit);
    }
    EXPECT_NE(line->output().find(mx::kit::kTimeLimitNotice), std::string::npos);
}

// The scripted kit adds up the ticks (162 + 36 = 198) and leaves the clock at 0, so delays in a
// test do not use up the caller's time or trip the inactivity limit.
TEST(Limits, DelayTicksIsRecordedNotSlept) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1);
    k->DelayTicks(162);
    k->DelayTicks(36);
    EXPECT_EQ(k.clock->TicksSlept(), 198);
    EXPECT_EQ(k.clock->Now(), 0ms);
}

TEST(Limits, RealDelayTicksSleepsOnTheGivenClock) {
    auto clock = std::make_unique<mx::test::ManualClock>();
    // Taken before the clock is moved into the kit, since the unique_ptr is empty afterwards.
    mx::test::ManualClock* c = clock.get();
    mx::kit::Kit k(mx::kit::LocalCallerInfo(), std::make_unique<mx::test::ScriptLine>(),
                   std::move(clock), {});
    k.DelayTicks(91);  // 5 seconds at 18.2 a second
    EXPECT_EQ(c->Now(), 5000ms);
}

TEST(Exit, ExitDoorResetsColoursAndThrowsStatusZero) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1);
    mx::test::ScriptLine* line = k.line;
    k->SetColour(12, 4);
    // Drops the bytes of SetColour, so the comparison below sees just what ExitDoor sends.
    line->ClearOutput();
    try {
        k->ExitDoor();
    } catch (const mx::kit::DoorExit& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(line->output(), "\x1b[0m");
}

// With no local console the label is neither sent to the caller nor remembered, and the cursor
// call sends nothing either.
TEST(Status, NoStatusLineWithoutALocalConsole) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1);
    mx::test::ScriptLine* line = k.line;
    k->SetStatusLabel(24, "MURALIX 1.1");
    k->ShowLocalCursor(false);
    EXPECT_EQ(line->output(), "");
    EXPECT_TRUE(k->status_labels().empty());
}

}  // namespace

namespace {

TEST(KitLog, LinesEndInCrLfAndAFailureIsSaidOnceOnStderr) {
    mx::test::TempDir dir;
    mx::kit::KitLog log(dir / "MXKIT.LOG");
    log.Write("one");
    log.Write("two");
    const std::string text = dir.Read("MXKIT.LOG");  // "mm-dd-yyyy hh:mm:ss one" CR LF
    // Each line is 19 characters of date and time, a space, 3 of text and CR LF: 25 in all, so the
    // second text starts at 25 + 20 = 45. An assertion, because substr(45) throws on a shorter
    // log.
    ASSERT_EQ(text.size(), 50u) << text;
    EXPECT_EQ(text.substr(20, 5), "one\r\n");
    EXPECT_EQ(text.substr(45), "two\r\n");

    const std::string nowhere = dir / "gone/MXKIT.LOG";
    // Built before stderr is captured, so the expected message has to come from the first Write.
    // The exact comparison then shows that the second Write adds no message.
    mx::kit::KitLog lost(nowhere);
    testing::internal::CaptureStderr();
    lost.Write("first");
    lost.Write("second");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot open " + nowhere + ": " + std::strerror(ENOENT) + "\n");
    EXPECT_EQ(lost.lines().size(), 2u) << "still kept in memory";
}

}  // namespace
