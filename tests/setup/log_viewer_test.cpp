// The log viewer: pages of 22 lines, the continue and delete prompts.
#include "setup/log_viewer.hpp"

#include "tests/setup/tool_fixture.hpp"

namespace mx::setup {
namespace {

std::string Lines(int count, int first = 1) {
    std::string text;
    for (int i = first; i < first + count; ++i) text += "line " + std::to_string(i) + "   \r\n";
    return text;
}

class LogViewer : public test::ToolFixture {
  protected:
    void SetUp() override { WriteConfig(); }
    // The result is true when the keys bring the viewer to its end and false when they run out
    // while it still waits, which leaves the prompt on the screen for the checks.
    bool View(std::string_view keys, LogKind kind = LogKind::kWall) {
        return Run(keys, [kind](ToolContext& tools) { RunLogViewer(tools, kind); });
    }
    // The row the cursor stands on, counted back from it.
    std::string RowBack(int back) const { return screen().Row(screen().CursorRow() - back); }
};

TEST_F(LogViewer, APageIs22LinesThenContinue) {
    dir_.Write("MURALIX.LOG", Lines(30));
    EXPECT_FALSE(View(""));
    for (int row = 1; row <= 22; ++row) {
        ExpectText(row, 1, "line " + std::to_string(row), 2);
    }
    EXPECT_EQ(screen().Row(1), "line 1") << "trailing blanks removed";
    ExpectText(23, 1, "Continue (Y/n)", 15);
    EXPECT_EQ(screen().Row(24), "");
}

TEST_F(LogViewer, TwentyTwoLinesGoStraightToTheDeletePrompt) {
    dir_.Write("MURALIX.LOG", Lines(22));
    // A log of exactly one page must not bring up an empty second page: the y answers Continue,
    // and the delete prompt follows directly on row 24.
    EXPECT_FALSE(View("y"));
    ExpectText(23, 1, "Continue (Y/n)", 15);
    ExpectText(24, 1, "Delete Log (Y/n)", 14);
    // Capital letters answer as well as small ones. No key is given for a closing pause, so true
    // also means that there was none.
    EXPECT_TRUE(View("YN"));
    EXPECT_EQ(dir_.Read("MURALIX.LOG"), Lines(22)) << "N leaves the log";
    EXPECT_EQ(output_.find("Press Any Key"), std::string::npos) << "N goes straight back";
}

TEST_F(LogViewer, TheTwentyThirdLineIsASecondPageOfOne) {
    dir_.Write("MURALIX.LOG", Lines(23));
    EXPECT_FALSE(View("y"));
    EXPECT_EQ(RowBack(1), "Continue (Y/n)");
    EXPECT_EQ(RowBack(2), "line 23");
    EXPECT_EQ(RowBack(3), "Continue (Y/n)") << "the earlier page scrolled up, not cleared";
    EXPECT_EQ(RowBack(4), "line 22");
    EXPECT_EQ(screen().Foreground(screen().CursorRow() - 2, 1), 2);
}

TEST_F(LogViewer, EnterTwiceDeletesTheLog) {
    dir_.Write("MURALIX.LOG", Lines(3));
    // Enter means yes at both prompts; the blank answers the pause after the deletion.
    EXPECT_TRUE(View("\r\r "));
    EXPECT_FALSE(dir_.Exists("MURALIX.LOG"));
    ExpectText(4, 1, "Continue (Y/n)", 15);
    ExpectText(5, 1, "Delete Log (Y/n)", 14);
    ExpectText(6, 1, "Log File Deleted", 11);
    EXPECT_EQ(screen().Row(7), "");
    ExpectText(8, 1, "Press Any Key to Exit", 15);
}

TEST_F(LogViewer, OtherKeysAreIgnoredAtBothPrompts) {
    dir_.Write("MURALIX.LOG", Lines(1));
    // The keys before y must leave Continue unanswered, y moves on, and x, blank and 1 must leave
    // the delete prompt unanswered. False shows that the viewer is still waiting there.
    EXPECT_FALSE(
        View("x q\x1b"
             "y"
             "x 1"));
    EXPECT_TRUE(dir_.Exists("MURALIX.LOG"));
    EXPECT_EQ(RowBack(1), "Delete Log (Y/n)");
}

TEST_F(LogViewer, NAtContinueLeavesAtOnce) {
    dir_.Write("MURALIX.LOG", Lines(40));
    // More lines are waiting after the first page, yet n ends the viewer without showing them and
    // without offering the deletion.
    EXPECT_TRUE(View("n"));
    EXPECT_EQ(dir_.Read("MURALIX.LOG"), Lines(40));
    EXPECT_EQ(output_.find("Delete Log"), std::string::npos);
}

TEST_F(LogViewer, AMissingOrOneByteLogDoesNotExist) {
    for (bool one_byte : {false, true}) {
        if (one_byte) dir_.Write("MURALIX.LOG", "x");
        EXPECT_TRUE(View(" "));
        ExpectText(1, 1, "Log Does Not Exist", 10);
        ExpectText(3, 1, "Press Any Key to Exit", 15);
        EXPECT_EQ(dir_.Exists("MURALIX.LOG"), one_byte) << "neither created nor deleted";
    }
}

TEST_F(LogViewer, TheIbbsKeyShowsTheInterBbsLog) {
    dir_.Write("MURALIX.LOG", "door line\r\n");
    dir_.Write("mxl-ibbs.log", "ibbs line\r\n");
    // One y answers Continue, the next confirms the deletion and the blank ends the pause. The
    // door's own log exists as well, to show that neither the display nor the deletion touches it.
    EXPECT_TRUE(View("yy ", LogKind::kIbbs));
    EXPECT_EQ(output_.find("door line"), std::string::npos);
    EXPECT_NE(output_.find("ibbs line"), std::string::npos);
    EXPECT_FALSE(dir_.Exists("mxl-ibbs.log"));
    EXPECT_TRUE(dir_.Exists("MURALIX.LOG"));
}

TEST_F(LogViewer, AMissingConfigurationIsReportedAndNotCreated) {
    ::unlink((dir_ / "MURALIX.CFG").c_str());
    // The log is there, so the absence of its lines from the output can only come from the missing
    // configuration.
    dir_.Write("MURALIX.LOG", Lines(3));
    EXPECT_TRUE(View(" "));
    EXPECT_FALSE(dir_.Exists("MURALIX.CFG"));
    EXPECT_NE(output_.find("MURALIX.CFG"), std::string::npos);
    EXPECT_NE(output_.find("Press Any Key to Exit"), std::string::npos);
    EXPECT_EQ(output_.find("line 1"), std::string::npos);
}

TEST(TextLines, EveryLineEndAndALastLineWithoutOne) {
    mx::test::TempDir dir;
    // A CR LF split across the reader's 16 KiB reads still ends one line.
    const std::string start = "one\r\ntwo\nthree\rfour\r\n\r\n";
    // The start is 23 bytes, so the long line gets 16384 - 23 - 1 = 16360 letters. Its CR is then
    // byte 16384, the last of the first read, and its LF opens the second.
    const std::string long_line((1 << 14) - start.size() - 1, 'a');  // its CR ends the read
    const std::string path = dir.Write("log", start + long_line + "\r\nlast");
    TextLineReader reader(path);
    std::vector<std::string> lines;
    while (auto line = reader.Next()) lines.push_back(*line);
    // CR LF, a lone LF and a lone CR each end one line. The second CR LF after "four" gives the
    // one empty string, and "last" counts although nothing ends it.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"one", "two", "three", "four", "", long_line, "last"}));
    EXPECT_TRUE(reader.AtEnd());
}

}  // namespace
}  // namespace mx::setup
