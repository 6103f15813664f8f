// The door's append of a line to the wall and the export file, as many door copies do it
// at once and after a copy was killed in the middle of a write.
#include "door/quotes.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "tests/support/temp_dir.hpp"

namespace mx::door {
namespace {

QuoteRecord Line(int door, int post) {
    return MakeQuote("Door " + std::to_string(door) + " post " + std::to_string(post), 9,
                     "Caller " + std::to_string(door), "Test BBS", 'N', "12-24-1999", 'N');
}

// Twenty callers posting at once: each post is once in each file, and the two files hold
// the posts in the same order, so the board's wall order is the order the network gets.
TEST(AppendQuote, PostsOfManyDoorsAtOnceLieInTheSameOrderInBothFiles) {
    constexpr int kDoors = 20, kPosts = 100;
    mx::test::TempDir dir;
    const std::string wall = dir / "MURALIX.DAT", queue = dir / "MURALIX.EXP";
    std::vector<pid_t> doors;
    for (int d = 1; d <= kDoors; ++d) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int p = 1; p <= kPosts; ++p) AppendQuote(wall, queue, Line(d, p));
            ::_exit(0);
        }
        doors.push_back(pid);
    }
    for (pid_t pid : doors) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string on_wall = dir.Read("MURALIX.DAT");
    ASSERT_EQ(on_wall.size(), std::size_t{kDoors * kPosts} * QuoteRecord::kSize);
    std::set<std::string> distinct;
    for (std::size_t at = 0; at < on_wall.size(); at += QuoteRecord::kSize) {
        distinct.insert(on_wall.substr(at, QuoteRecord::kSize));
    }
    EXPECT_EQ(distinct.size(), std::size_t{kDoors * kPosts});
    EXPECT_TRUE(dir.Read("MURALIX.EXP") == on_wall) << "the export order differs from the wall's";
}

// A copy killed in the middle of a write left part of a record at a file's end: the next
// post is appended on the record boundary, and no part record stays.
TEST(AppendQuote, APartRecordLeftAtAnEndIsCutBeforeTheAppend) {
    struct Case {
        std::size_t wall_part, export_part;
    } const cases[] = {{100, 0}, {0, 40}, {72, 71}, {142, 1}};
    for (const Case& c : cases) {
        mx::test::TempDir dir;
        const std::string first = Line(1, 1).Encode(), torn = Line(2, 1).Encode();
        dir.Write("MURALIX.DAT", first + torn.substr(0, c.wall_part));
        dir.Write("MURALIX.EXP", torn.substr(0, c.export_part));
        AppendQuote(dir / "MURALIX.DAT", dir / "MURALIX.EXP", Line(3, 1));
        EXPECT_EQ(dir.Read("MURALIX.DAT"), first + Line(3, 1).Encode()) << c.wall_part;
        EXPECT_EQ(dir.Read("MURALIX.EXP"), Line(3, 1).Encode()) << c.export_part;
    }
}

}  // namespace
}  // namespace mx::door
