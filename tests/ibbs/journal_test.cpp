// The jobs' journal: a one-line journal read back whole, a growing one line by line, and
// a line a stop cut short never taken for a step that was announced.
#include "ibbs/journal.hpp"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace mx::ibbs {
namespace {

using test::TempDir;

TEST(JobJournal, AGrowingJournalReadsBackItsLinesInOrder) {
    TempDir dir;
    const std::string path = dir / "MXL-IBBS.JNL";
    JobJournal{"queue", {}}.Write(path);
    {
        GrowingJournal journal(path);
        journal.Append(JobJournal{"node", {2, 0}});
        journal.Append(JobJournal{"node", {3, 286}});
        journal.Close();
    }
    GrowingJournal(path).Append(JobJournal{"node", {4, 143}});  // a later run goes on
    const std::vector<JobJournal> lines = JobJournal::ReadLines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].step, "queue");
    EXPECT_TRUE(lines[0].values.empty());
    const std::uint64_t expected[][2] = {{2, 0}, {3, 286}, {4, 143}};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].step, "node");
        EXPECT_EQ(lines[i].values,
                  (std::vector<std::uint64_t>{expected[i - 1][0], expected[i - 1][1]}));
    }
}

TEST(JobJournal, OnlyWholeLinesCount) {
    struct Case {
        const char* text;
        std::size_t lines;  // read by ReadLines
        const char* step;   // read by Read
    } const cases[] = {
        {"queue end\nnode 2 0 end\nnode 3 1", 2, ""},
        {"queue end\nnode 2 0 en", 1, ""},
        {"queue end\nnode 2 0 end\n", 2, "queue"},
        {"queue en", 0, ""},
        {"send 143 end\n", 1, "send"},
        {"gather 286\n", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("MXL-IBBS.JNL", c.text);
        EXPECT_EQ(JobJournal::ReadLines(path).size(), c.lines) << c.text;
        EXPECT_EQ(JobJournal::Read(path).step, c.step) << c.text;
    }
}

}  // namespace
}  // namespace mx::ibbs
