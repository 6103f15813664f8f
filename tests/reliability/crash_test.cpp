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
#include "common/removals.hpp"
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

// The messages in the netmail directory that attach the packet and wait for the mailer.
int PendingAttachments(const Board& b, const std::string& packet) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(b.Dir("netmail"))) {
        if (entry.path().extension() != ".msg") continue;
        NetmailHeader h =
            NetmailHeader::Decode(b.Read("netmail/" + entry.path().filename().string()));
        if ((h.attributes & NetmailHeader::kFileAttached) != 0 &&
            (h.attributes & NetmailHeader::kSent) == 0 && h.subject == b.Path(packet)) {
            ++n;
        }
    }
    return n;
}

// "netmail/1.msg", a message that attaches the packet and has not been sent yet.
void AttachWaiting(const Board& b, const std::string& packet) {
    NetmailHeader h;
    h.subject = b.Path(packet);
    h.attributes = NetmailHeader::kPrivate | NetmailHeader::kFileAttached |
                   NetmailHeader::kKillSent | NetmailHeader::kLocal;
    b.Write("netmail/1.msg", h.Encode());
}

const std::vector<std::string> kHubPackets = {"data/MXL00002.TBO", "data/MXL00003.TBO",
                                              "data/MXL00004.TBO"};

// Removal of posts from every wall: sent, taken in, applied and kept by each job.
void AddRemovalOperations(std::vector<Operation>& ops) {
    const QuoteRecord spam = Quote("Spam line", "Spam Bot");
    const QuoteRecord spam_two = Quote("More spam", "Spam Bot");
    ops.push_back(
        {"RemovalOutbound",
         {},
         [=](const Board& b) {
             b.Write("wall/MURALIX.RMQ", Bytes(Quotes{spam, spam_two}));
             b.Write("wall/MURALIX.EXP", Bytes(Quotes{Quote("Out 1")}));
         },
         "ibbs",
         Ibbs("-IBBSOUT"),
         {"data/MXR00002.TBI", "data/MXL00002.TBI", "wall/MURALIX.RMQ", "wall/MXR-IBBS.RMQ",
          "ibbs/MXR-IBBS.TMP", "ibbs/MXR-IBBS.JNL"},
         [](const Board& b) { EXPECT_GE(PendingAttachments(b, "data/MXR00002.TBI"), 1); }});
    ops.push_back(
        {"RemovalInbound",
         {},
         [=](const Board& b) {
             b.Write("wall/MURALIX.DAT",
                     Bytes(Quotes{Quote("Kept line"), spam, Quote("Other"), spam}));
             b.Write("inbound/MXR00002.TBO", spam.Encode());
             b.Write("inbound/MXL00002.TBO", Bytes(Quotes{Quote("New line"), spam_two, spam}));
             b.Write("wall/MURALIX.RMK", KeptRemoval{spam_two.Encode(), "02-01-1998"}.Encode());
         },
         "ibbs",
         Ibbs("-IBBSIN"),
         {"wall/MURALIX.DAT", "wall/MURALIX.RMK", "inbound/MXR00002.TBO", "inbound/MXL00002.TBO"}});
    ops.push_back({"CoordinatorRemovalInbound",
                   {.own_node = 1, .coordinator = true},
                   [=](const Board& b) {
                       b.Write("ibbs/MXL-NODE.DAT", Bytes(std::vector<NodeRecord>{
                                                        Node(1, 1, 1), Node(1, 1, 2, "Jo's Board"),
                                                        Node(1, 1, 3, "Spam Board")}));
                       QuoteRecord own = spam, foreign = spam_two;
                       own.posted_at = "Spam Board";
                       foreign.posted_at = "Jo's Board";
                       b.Write("wall/MURALIX.DAT", Bytes(Quotes{own, Quote("Stays"), foreign}));
                       b.Write("inbound/MXR00003.TBI", Bytes(Quotes{own, foreign}));
                       b.Write("inbound/MXL00003.TBI", Bytes(Quotes{own, Quote("Arrives")}));
                   },
                   "ibbs",
                   Ibbs("-IBBSIN"),
                   {"wall/MURALIX.DAT", "wall/MURALIX.EXP", "wall/MURALIX.RMK", "wall/MURALIX.RMQ",
                    "inbound/MXR00003.TBI", "inbound/MXL00003.TBI"}});
    ops.push_back(
        {"CoordinatorRemovalOutbound",
         {.own_node = 1, .coordinator = true},
         [=](const Board& b) {
             b.Write("ibbs/MXL-NODE.DAT",
                     Bytes(std::vector<NodeRecord>{Node(1, 1, 2), Node(1, 1, 1), Node(1, 1, 3)}));
             b.Write("wall/MURALIX.RMQ", Bytes(Quotes{spam, spam_two}));
             b.Write("wall/MURALIX.EXP", Bytes(Quotes{Quote("Hub 1")}));
             // Node 3's removals still wait for the mailer: they grow once.
             b.Write("data/MXR00003.TBO", Quote("Waiting").Encode());
             AttachWaiting(b, "data/MXR00003.TBO");
         },
         "ibbs",
         Ibbs("-IBBSOUT"),
         {"data/MXR00002.TBO", "data/MXR00003.TBO", "data/MXL00002.TBO", "data/MXL00003.TBO",
          "wall/MURALIX.RMQ", "wall/MXR-IBBS.RMQ", "ibbs/MXR-IBBS.TMP", "ibbs/MXR-IBBS.JNL",
          "wall/MURALIX.EXP"},
         [](const Board& b) {
             for (const char* packet : {"data/MXR00002.TBO", "data/MXR00003.TBO"}) {
                 EXPECT_GE(PendingAttachments(b, packet), 1) << packet;
             }
         }});
    ops.push_back({"KeptRemovalsExpiry",
                   {},
                   [=](const Board& b) {
                       WallWithPosts(b);
                       b.Write("wall/MURALIX.RMK",
                               KeptRemoval{spam.Encode(), "12-01-1997"}.Encode() +
                                   KeptRemoval{spam_two.Encode(), "02-01-1998"}.Encode() + "torn");
                   },
                   "wall",
                   Maint(),
                   {"wall/MURALIX.RMK", "wall/MURALIX.DAT"}});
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
        {"CoordinatorOutbound",
         {.own_node = 1, .coordinator = true},
         [](const Board& b) {
             b.Write("ibbs/MXL-NODE.DAT",
                     Bytes(std::vector<NodeRecord>{Node(1, 1, 2), Node(1, 1, 1), Node(1, 1, 3),
                                                   Node(2, 5, 4)}));
             Quotes quotes;
             for (int i = 1; i <= 5; ++i) quotes.push_back(Quote("Hub " + std::to_string(i)));
             b.Write("wall/MURALIX.EXP", Bytes(quotes));
             // Node 3's packet still waits for the mailer: it grows, and must not grow
             // by the same quotes twice.
             b.Write("data/MXL00003.TBO", Bytes(Quotes{Quote("Waiting 1"), Quote("Waiting 2")}));
             AttachWaiting(b, "data/MXL00003.TBO");
         },
         "ibbs",
         Ibbs("-IBBSOUT"),
         {"data/MXL00002.TBO", "data/MXL00003.TBO", "data/MXL00004.TBO", "wall/MURALIX.EXP",
          "wall/MXL-IBBS.EXP", "ibbs/MXL-IBBS.TMP", "ibbs/MXL-IBBS.JNL"},
         [](const Board& b) {
             for (const std::string& packet : kHubPackets) {
                 EXPECT_GE(PendingAttachments(b, packet), 1) << packet << " is not announced";
             }
         }});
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
        {"CoordinatorInbound",
         {.own_node = 1, .coordinator = true},
         [](const Board& b) {
             b.Write("ibbs/MXL-NODE.DAT",
                     Bytes(std::vector<NodeRecord>{Node(1, 1, 1), Node(1, 1, 2), Node(1, 1, 3)}));
             b.Write("wall/MURALIX.DAT", Bytes(Quotes{Quote("Hub post"), Quote("Far 7")}));
             b.Write("wall/MURALIX.EXP", Bytes(Quotes{Quote("Hub post")}));
             b.Write("wall/PLAYER.DAT", Bytes(Users{User("Jo Smith"), User("Twit Elsewhere")}));
             // Enough quotes that the merge writes the queue and the wall several times.
             Quotes far;
             for (int i = 1; i <= 16000; ++i) far.push_back(Quote("Far " + std::to_string(i)));
             far[100] = Quote("Twitted post", "Twit Elsewhere", "01-20-1998", 'Y');
             b.Write("inbound/MXL00002.TBI", Bytes(far));
             b.Write("inbound/MXL00003.TBI", Bytes(Quotes{Quote("From three"), Quote("FAR 9")}));
         },
         "ibbs",
         Ibbs("-IBBSIN"),
         {"wall/MURALIX.DAT", "wall/MURALIX.EXP", "wall/PLAYER.DAT", "inbound/MXL00002.TBI",
          "inbound/MXL00003.TBI"}});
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
    AddRemovalOperations(ops);
    return ops;
}

// A failing case names its operation, not its bytes.
void PrintTo(const Operation& op, std::ostream* out) {
    *out << op.name;
}

class CrashSafety : public ::testing::TestWithParam<Operation> {
  protected:
    // Runs the operation with the fault at its 1st, 2nd, 3rd... step until a run
    // completes. Each faulty run must end as check says; the next plain run must then
    // leave the files as one clean run (or, where that differs, two) leaves them.
    // Returns the number of faulty runs.
    unsigned EveryFaultRecovers(std::string_view fault, std::string_view where,
                                const std::function<void(const RunResult&, unsigned)>& check) {
        const Operation& op = GetParam();
        Board reference(op.options);
        op.fixture(reference);
        RunResult clean = RunIn(reference, op.dir, op.command);
        EXPECT_EQ(clean.status, 0) << clean.err;
        if (clean.status != 0) return 0;
        const auto expected = Snapshot(reference, op.files);
        if (op.also) op.also(reference);
        auto twice = expected;
        if (op.twice_differs) {
            EXPECT_EQ(RunIn(reference, op.dir, op.command).status, 0);
            twice = Snapshot(reference, op.files);
        }
        unsigned faults = 0;
        for (unsigned n = 1;; ++n) {
            EXPECT_LT(n, 400u) << "no run completed";
            if (n >= 400u) break;
            Board board(op.options);
            op.fixture(board);
            RunResult faulty = RunIn(board, op.dir, op.command, n, fault);
            if (faulty.status == 0) break;
            ++faults;
            check(faulty, n);
            if (HasFailure()) break;
            RunResult again = RunIn(board, op.dir, op.command);
            EXPECT_EQ(again.status, 0) << "after " << where << " " << n << ": " << again.err;
            if (again.status != 0) break;
            const auto recovered = Snapshot(board, op.files);
            for (const auto& [file, bytes] : expected) {
                if (recovered.at(file) == twice.at(file)) continue;
                EXPECT_EQ(recovered.at(file), bytes) << file << " after " << where << " " << n;
            }
            if (op.also) op.also(board);
            if (HasFailure()) break;
        }
        EXPECT_GT(faults, 0u);
        return faults;
    }
};

TEST_P(CrashSafety, EveryKillPointRecoversToTheSameFiles) {
    const unsigned kills =
        EveryFaultRecovers("kill", "a kill before step", [](const RunResult& killed, unsigned n) {
            EXPECT_EQ(killed.status, 128 + SIGKILL) << "step " << n << ": " << killed.err;
        });
    RecordProperty("kill_points", static_cast<int>(kills));
    std::printf("%s: %u kill points\n", GetParam().name, kills);
}

// The disk fills before the 1st, 2nd, 3rd... write or create (and stays full for the
// rest of the run): the run fails naming the file and the reason, and once space is
// free again the next run leaves the files as one clean run does.
TEST_P(CrashSafety, AFullDiskAtEveryStepFailsClearlyAndLosesNothing) {
    EveryFaultRecovers("enospc", "a full disk from write", [](const RunResult& full, unsigned n) {
        EXPECT_EQ(full.status, 1) << "disk full from write " << n << ": " << full.err;
        // "cannot write PATH: No space left on device" and the like.
        EXPECT_TRUE(full.err.find("cannot ") != std::string::npos &&
                    full.err.find("/") != std::string::npos &&
                    full.err.find(": No space left on device") != std::string::npos)
            << "disk full from write " << n << ": " << full.err;
    });
}

// Killed inside the 1st, 2nd, 3rd... write, after the first half of its bytes: the
// next run leaves the files as one clean run does (a torn record is cut, never taken
// for a whole one).
TEST_P(CrashSafety, AKillInsideEveryWriteRecoversToTheSameFiles) {
    const unsigned kills =
        EveryFaultRecovers("torn", "a kill inside write", [](const RunResult& killed, unsigned n) {
            EXPECT_EQ(killed.status, 128 + SIGKILL) << "write " << n << ": " << killed.err;
        });
    std::printf("%s: %u torn writes\n", GetParam().name, kills);
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashSafety, ::testing::ValuesIn(Operations()),
                         [](const auto& info) { return std::string(info.param.name); });

// Twitted users only (and a wall and a caller that nothing expires on either night):
// what changes from night to night is the countdown alone.
void TwitsOverTwoNights(const Board& b) {
    b.Write("wall/MURALIX.DAT",
            Bytes(Quotes{Quote("Stays one"), Quote("Stays two"), Quote("Stays three")}));
    b.Write("wall/PLAYER.DAT",
            Bytes(Users{
                User("New Twit", "01-20-1998", 'Y', 1),  // 7, then 6
                User("Counting", "01-20-1998", 'Y', 2),  // 3 -> 2 -> 1
                User("Last Day", "01-20-1998", 'Y', 4),  // 1 -> restored the first night
                User("Bo Busy", "02-10-1998"),
                User("Dee Twit", "01-15-1998", 'Y', 3),  // 2 -> 1 -> restored the second
            }));
    b.Write("wall/MX-MAINT.TWC",
            Bytes(Entries{{"Counting", 3}, {"Gone User", 5}, {"LAST DAY", 1}, {"Dee Twit", 2}}));
}

constexpr const char* kFirstNight = "1998-02-15 03:00:00";
constexpr const char* kSecondNight = "1998-02-16 03:00:00";

// A run killed one night, then the next night's run, with and without a rerun the
// same night in between: each twit is counted down exactly once for every night whose
// run reached its decision (a night killed before it simply did not count).
TEST(MaintenanceNights, AKillOneNightCountsEachTwitDownOncePerNight) {
    const std::vector<std::string> files = {"wall/PLAYER.DAT", "wall/MX-MAINT.TWC",
                                            "wall/MURALIX.TTT", "wall/MX-MAINT.JNL"};
    auto nights = [&](const std::vector<const char*>& when) {
        Board board;
        TwitsOverTwoNights(board);
        for (const char* night : when) {
            RunResult run = RunIn(board, "wall", Maint(), 0, "kill", night);
            EXPECT_EQ(run.status, 0) << run.err;
        }
        return Snapshot(board, files);
    };
    const auto both = nights({kFirstNight, kSecondNight});
    const auto second_only = nights({kSecondNight});
    ASSERT_NE(both.at("wall/MX-MAINT.TWC"), second_only.at("wall/MX-MAINT.TWC"));

    unsigned kills = 0;
    for (unsigned n = 1;; ++n) {
        ASSERT_LT(n, 400u) << "no run completed";
        Board rerun, next_night;
        TwitsOverTwoNights(rerun);
        TwitsOverTwoNights(next_night);
        RunResult killed = RunIn(rerun, "wall", Maint(), n, "kill", kFirstNight);
        if (killed.status == 0) break;
        ASSERT_EQ(killed.status, 128 + SIGKILL) << "step " << n << ": " << killed.err;
        ASSERT_EQ(RunIn(next_night, "wall", Maint(), n, "kill", kFirstNight).status, 128 + SIGKILL);
        ++kills;
        const bool decided = next_night.Exists("wall/MX-MAINT.JNL");

        ASSERT_EQ(RunIn(rerun, "wall", Maint(), 0, "kill", kFirstNight).status, 0);
        ASSERT_EQ(RunIn(rerun, "wall", Maint(), 0, "kill", kSecondNight).status, 0);
        ASSERT_EQ(RunIn(next_night, "wall", Maint(), 0, "kill", kSecondNight).status, 0);
        const auto after_rerun = Snapshot(rerun, files);
        const auto after_next = Snapshot(next_night, files);
        for (const std::string& file : files) {
            EXPECT_EQ(after_rerun.at(file), both.at(file))
                << file << ": killed before step " << n << ", rerun, next night";
            EXPECT_EQ(after_next.at(file), decided ? both.at(file) : second_only.at(file))
                << file << ": killed before step " << n << (decided ? " (decided)" : "")
                << ", next night";
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(kills, 0u);
    std::printf("two nights: %u kill points\n", kills);
}

}  // namespace
}  // namespace mx::test
