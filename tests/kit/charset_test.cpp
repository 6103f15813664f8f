// The caller's charset: the names of the option, the terminal's answer to the question
// auto asks, and a UTF-8 caller's screen and keys through the kit (the door's bytes stay
// CP437; only the line carries UTF-8).
#include "door/kit/charset.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "door/kit/kit.hpp"
#include "tests/support/test_kit.hpp"
#include "tests/support/vt_screen.hpp"

namespace {

using mx::kit::Charset;

TEST(Charset, OptionNames) {
    EXPECT_EQ(mx::kit::CharsetNamed("cp437"), Charset::kCp437);
    EXPECT_EQ(mx::kit::CharsetNamed("UTF8"), Charset::kUtf8);
    EXPECT_EQ(mx::kit::CharsetNamed("utf-8"), Charset::kUtf8);
    EXPECT_EQ(mx::kit::CharsetNamed("Auto"), Charset::kAuto);
    EXPECT_EQ(mx::kit::CharsetNamed("latin1"), std::nullopt);
    EXPECT_EQ(mx::kit::CharsetNamed(""), std::nullopt);

    auto parse = [](std::vector<std::string> args) {
        std::vector<char*> argv{const_cast<char*>("door")};
        for (auto& a : args) argv.push_back(a.data());
        return mx::kit::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(parse({"DOOR32.SYS"}).charset, Charset::kCp437);
    EXPECT_EQ(parse({"--charset", "utf8", "DOOR32.SYS"}).charset, Charset::kUtf8);
    EXPECT_EQ(parse({"--charset=auto", "DOOR32.SYS"}).charset, Charset::kAuto);
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--charset"}, {"--charset", "ebcdic", "DOOR32.SYS"}}) {
        try {
            parse(bad);
            ADD_FAILURE() << bad.back();
        } catch (const mx::kit::KitError& e) {
            EXPECT_EQ(e.status(), mx::kit::kExitCommandLine);
            EXPECT_NE(std::string(e.what()).find("cp437, utf8 or auto"), std::string::npos);
        }
    }
}

TEST(Charset, TheTerminalsAnswer) {
    struct Case {
        std::string bytes;
        std::optional<Charset> answer;
        std::string left;  // the bytes around the report, kept as keys
    };
    const Case cases[] = {
        {"\x1b[12;2R", Charset::kUtf8, ""},
        {"\x1b[1;3R", Charset::kCp437, ""},
        {"ab\x1b[25;2Rc", Charset::kUtf8, "abc"},
        {"\x1b[A\x1b[3;4R", Charset::kCp437, "\x1b[A"},  // a cursor key typed first
        {"\x1b[12;", std::nullopt, "\x1b[12;"},          // the rest still to come
        {"\x1b[12R\x1b[;2R", std::nullopt, "\x1b[12R\x1b[;2R"},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        EXPECT_EQ(mx::kit::TakeCharsetAnswer(bytes), c.answer) << c.bytes;
        EXPECT_EQ(bytes, c.left) << c.bytes;
    }
}

TEST(Utf8Caller, Cp437BytesGoOutAsTheirCharactersAndTheDoorsColumnsStay) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1, {}, Charset::kUtf8);
    k->ClearScreen();
    k->MoveCursor(3, 1);
    k->SendText(k->CentreText("\xDA\xC4\xBF Caf\x82"));
    EXPECT_EQ(k.line->output(),
              "\x1b[0m\x1b[2J\x1b[H\x1b[3;1H\x1b[35C\u250C\u2500\u2510 Caf\u00E9");
    mx::test::VtScreen screen;
    screen.FeedUtf8(k.line->output());
    EXPECT_EQ(screen.CodePoint(3, 36), U'\u250C');
    EXPECT_EQ(screen.CodePoint(3, 43), U'\u00E9');
    EXPECT_EQ(screen.CursorColumn(), 44);
}

// Typed into a field: "é" is stored as its CP437 byte 130, a character CP437 lacks (the
// euro sign, an emoji) is not taken at all, and the field counts characters, not bytes.
TEST(Utf8Caller, KeysAreReadBackIntoCp437OneKeyPerCharacter) {
    struct Case {
        std::string typed;
        int width;
        std::string stored;
        int cursor_column;  // after the field's last echo, from column 1
    };
    const Case cases[] = {
        {"Caf\xc3\xa9\r", 10, "Caf\x82", 5},
        {"\xe2\x82\xac"
         "5\xf0\x9f\x98\x80!\r",
         10, "5!", 3},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\r", 3, "\x82\x82\x82", 4},
        {"\xc3\xa9x\x7f\x7f"
         "a\r",
         10, "a", 2},  // Delete as Backspace, one column each
        {"\xe2\x94\x80\xe2\x96\x91\r", 10, "\xC4\xB0", 3},
    };
    for (const Case& c : cases) {
        auto k = mx::test::MakeTestKit("Jane Doe", 1, c.typed, Charset::kUtf8);
        k->ClearScreen();
        k.line->ClearOutput();
        mx::test::VtScreen screen;
        EXPECT_EQ(k->InputField("", 15, 1, c.width), c.stored) << c.typed;
        // the echo as the field shows it: the cursor before the line end the field sends
        std::string echo = k.line->output();
        echo.resize(echo.rfind("\r\n"));
        screen.FeedUtf8(echo);
        EXPECT_EQ(screen.CursorColumn(), c.cursor_column) << c.typed << "\n" << screen.Dump();
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ(screen.CodePoint(1, static_cast<int>(i) + 1),
                      mx::Cp437CodePoint(static_cast<unsigned char>(c.stored[i])))
                << c.typed;
    }
}

TEST(Utf8Caller, WaitKeyReturnsEachCharacterAsOneKey) {
    auto k = mx::test::MakeTestKit("Jane Doe", 1, "\xc3\xa9\xe2\x82\xac\x1b[Aq", Charset::kUtf8);
    std::vector<std::string> keys;
    for (std::string key; !(key = k->WaitKey()).empty();) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"\x82", "\x1b[A", "q"}));
    EXPECT_TRUE(k->CarrierLost());
}

}  // namespace
