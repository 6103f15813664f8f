// Crash safety: each multi-step file operation is killed (SIGKILL, through the file
// layer's fault hook) before its 1st, 2nd, 3rd... step until a run completes; after
// each kill the next normal run must leave the data files exactly as one run without a
// kill leaves them: every record present once, nothing corrupt, nothing doubled, no
// twit countdown lowered twice for the day.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>

#include "common/records.hpp"
#include "tests/reliability/tree.hpp"
#include "tests/support/records.hpp"

namespace mx::test {
namespace {

struct Operation {
    const char* name;
    BoardOptions options;
    std::function<void(const Board&)> fixture;
    std::string dir;  // where the program runs
    std::vector<std::string> command;
    std::vector<std::string> files;  // compared after the recovery run
    // Checks beyond the files (netmail written, scratch files gone).
    std::function<void(const Board&)> also = {};
    // A second run after a complete one changes the files again (a reset deletes the
    // one-record databases the first left): each file must then be as one run or as
    // two runs leave it.
    bool twice_differs = false;
};

std::vector<std::string> Maint() {
    return {MURALIX_BIN_DIR "/mx-maint"};
}
std::vector<std::string> Ibbs(const char* job) {
    return {MURALIX_BIN_DIR "/mxl-ibbs", job};
}
std::vector<std::string> Driver(const char* op) {
    return {MURALIX_DRIVER, op, "."};
}

using Quotes = std::vector<QuoteRecord>;
using Users = std::vector<UserRecord>;
using Entries = std::vector<TwitCountdownRecord>;

QuoteRecord Marked(QuoteRecord q) {
    q.posted_by = "<DELETED>";
    q.posted_at = "<DELETED>";
    return q;
}

void WallWithPosts(const Board& b) {
    Quotes quotes;
    for (int i = 1; i <= 8; ++i) {
        // Every third one posted on the 15th of January: it expires on 02-15.
        quotes.push_back(Quote("Line number " + std::to_string(i), "Jo Smith",
                               i % 3 == 0 ? "01-15-1998" : "01-20-1998"));
    }
    b.Write("wall/MURALIX.DAT", Bytes(quotes));
}

void TwitsAndIdlers(const Board& b) {
    b.Write("wall/PLAYER.DAT",
            Bytes(Users{
                User("Al Idle", "01-15-1998"),                                 // expires
                User("New Twit", "01-20-1998", 'Y', 1),                        // new entry
                User("Counting", "01-20-1998", 'Y', 2),                        // 3 -> 2
                User("Last Day", "01-20-1998", 'Y', 4),                        // 1 -> restored
                User("Bo Busy", "02-10-1998"), User("Cy Idle", "01-15-1998"),  // expires
                User("Dee Twit", "01-15-1998", 'Y', 3),                        // 2 -> 1
            }));
    b.Write("wall/MX-MAINT.TWC",
            Bytes(Entries{{"Counting", 3}, {"Gone User", 5}, {"LAST DAY", 1}, {"Dee Twit", 2}}));
    // An old list longer than fifteen rows.
    b.Write("wall/MURALIX.TTT", std::string(17 * TopTwitRecord::kSize, 'x'));
}

const std::vector<std::string> kMaintFiles = {"wall/MURALIX.DAT", "wall/PLAYER.DAT",
                                              "wall/MX-MAINT.TWC", "wall/MURALIX.TTT",
                                              "wall/MX-MAINT.JNL"};

int CountMessages(const Board& b) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(b.Dir("netmail"))) {
        if (entry.path().extension() == ".msg") ++n;
    }
    return n;
}

std::vector<Operation> Operations() {
    std::vector<Operation> ops;
    ops.push_back({"PackDatabase",
                   {},
                   [](const Board& b) {
                       Quotes quotes;
                       for (int i = 1; i <= 9; ++i) {
                           QuoteRecord q = Quote("Pack line " + std::to_string(i));
                           quotes.push_back(i % 3 == 1 ? Marked(q) : q);
                       }
                       b.Write("wall/MURALIX.DAT", Bytes(quotes));
                       b.Write("wall/MURALIX.PAK", std::string(20 * QuoteRecord::kSize, 's'));
                   },
                   "wall",
                   Driver("pack"),
                   {"wall/MURALIX.DAT"}});
    ops.push_back({"MaintenanceRun",
                   {},
                   [](const Board& b) {
                       WallWithPosts(b);
                       TwitsAndIdlers(b);
                   },
                   "wall",
                   Maint(),
                   kMaintFiles});
    ops.push_back({"CountdownCleanUp",
                   {},
                   [](const Board& b) {
                       b.Write("wall/MX-MAINT.TWC",
                               Bytes(Entries{{"A", 0}, {"B", 3}, {"C", -2}, {"D", 1}}) + "torn");
                       b.Write("wall/MX-MAINT.TMP", Bytes(Entries{{"Stale", 5}}));
                   },
                   "wall",
                   Driver("cleanup"),
                   {"wall/MX-MAINT.TWC"}});
    ops.push_back(
        {"TopTwitsRebuild", {}, TwitsAndIdlers, "wall", Driver("toptwits"), {"wall/MURALIX.TTT"}});
    ops.push_back({"ResetAll",
                   {},
                   [](const Board& b) {
                       WallWithPosts(b);
                       TwitsAndIdlers(b);
                       b.Write("wall/MURALIX.EXP", Bytes(Quotes{Quote("Queued")}));
                   },
                   "wall",
                   Driver("reset"),
                   {"wall/MURALIX.DAT", "wall/PLAYER.DAT", "wall/MX-MAINT.TWC", "wall/MURALIX.TTT",
                    "wall/MURALIX.EXP"},
                   {},
                   true});
    ops.push_back({"ConfigurationSave",
                   {},
                   [](const Board&) {},
                   "wall",
                   Driver("configsave"),
                   {"wall/MURALIX.CFG", "ibbs/MXL-IBBS.CFG"}});
    ops.push_back({"Outbound",
                   {},
                   [](const Board& b) {
                       Quotes quotes;
                       for (int i = 1; i <= 5; ++i)
                           quotes.push_back(Quote("Out " + std::to_string(i)));
                       b.Write("wall/MURALIX.EXP", Bytes(quotes));
                   },
                   "ibbs",
                   Ibbs("-IBBSOUT"),
                   {"data/MXL00002.TBI", "wall/MURALIX.EXP", "ibbs/MXL-IBBS.TMP",
                    "ibbs/MXL-IBBS.JNL", "wall/MXL-IBBS.EXP"},
                   [](const Board& b) { EXPECT_GE(CountMessages(b), 1); }});
    ops.push_back(
        {"Inbound",
         {},
         [](const Board& b) {
             b.Write("wall/MURALIX.DAT", Bytes(Quotes{Quote("Already here"), Quote("Old one")}));
             b.Write("wall/PLAYER.DAT", Bytes(Users{User("Jo Smith"), User("Twit Elsewhere")}));
             b.Write("wall/MURALIX.BUS", "Locked One\r\n");
             b.Write("inbound/MXL00002.TBO",
                     Bytes(Quotes{Quote("New from far"), Quote("ALREADY HERE"),
                                  Quote("Twitted post", "Twit Elsewhere", "01-20-1998", 'Y'),
                                  Quote("Another new")}));
             b.Write("inbound/MXB00002.TBO",
                     LockoutRecord{"Bad Guy"}.Encode() + LockoutRecord{"Worse Guy"}.Encode());
         },
         "ibbs",
         Ibbs("-IBBSIN"),
         {"wall/MURALIX.DAT", "wall/PLAYER.DAT", "wall/MURALIX.BUS", "inbound/MXL00002.TBO",
          "inbound/MXB00002.TBO", "ibbs/MXL-LOCK.JNL"}});
    ops.push_back(
        {"NodeListInstall",
         {},
         [](const Board& b) {
             b.Write("ibbs/MXL-NODE.DAT",
                     Bytes(std::vector<NodeRecord>{Node(1, 1, 1), Node(1, 1, 2), Node(1, 1, 7)}));
             b.Write("inbound/MXN00002.TBO",
                     Bytes(std::vector<NodeRecord>{Node(1, 1, 1), Node(1, 1, 2)}));
         },
         "ibbs",
         Ibbs("-IBBSIN"),
         {"ibbs/MXL-NODE.DAT", "inbound/MXN00002.TBO"}});
    return ops;
}

class CrashSafety : public ::testing::TestWithParam<Operation> {};

TEST_P(CrashSafety, EveryKillPointRecoversToTheSameFiles) {
    const Operation& op = GetParam();
    Board reference(op.options);
    op.fixture(reference);
    RunResult clean = RunIn(reference, op.dir, op.command);
    ASSERT_EQ(clean.status, 0) << clean.err;
    const auto expected = Snapshot(reference, op.files);
    if (op.also) op.also(reference);
    auto twice = expected;
    if (op.twice_differs) {
        ASSERT_EQ(RunIn(reference, op.dir, op.command).status, 0);
        twice = Snapshot(reference, op.files);
    }

    unsigned kills = 0;
    for (unsigned n = 1;; ++n) {
        ASSERT_LT(n, 400u) << "no run completed";
        Board board(op.options);
        op.fixture(board);
        RunResult killed = RunIn(board, op.dir, op.command, n);
        if (killed.status == 0) break;
        ASSERT_EQ(killed.status, 128 + SIGKILL) << "step " << n << ": " << killed.err;
        ++kills;
        RunResult again = RunIn(board, op.dir, op.command);
        ASSERT_EQ(again.status, 0) << "after a kill before step " << n << ": " << again.err;
        const auto recovered = Snapshot(board, op.files);
        for (const auto& [file, bytes] : expected) {
            if (recovered.at(file) == twice.at(file)) continue;
            EXPECT_EQ(recovered.at(file), bytes) << file << " after a kill before step " << n;
        }
        if (op.also) op.also(board);
        if (HasFailure()) break;
    }
    EXPECT_GT(kills, 0u);
    RecordProperty("kill_points", static_cast<int>(kills));
    std::printf("%s: %u kill points\n", op.name, kills);
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashSafety, ::testing::ValuesIn(Operations()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mx::test
