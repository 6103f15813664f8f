/*
 * Checks the countdown file that holds a name and the days left for each twitted user, and the
 * clean-up that rewrites it. CountdownFile is tested through lookups, an append and an overwrite,
 * and the clean-up through the files it leaves behind. The last test holds a lock from a second
 * thread to show that the clean-up waits for it.
 */
#include "maint/user_expiry.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/text.hpp"
#include "tests/maint/wall.hpp"

namespace mx::maint {
namespace {

using Entries = std::vector<TwitCountdownRecord>;

// Trims the names, so the comparison does not depend on padding in the stored records.
std::vector<std::pair<std::string, int>> Summary(const Entries& entries) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& e : entries) out.emplace_back(TrimRight(e.name), e.days_left);
    return out;
}

TEST(CountdownFile, FindsNamesInAnyCaseAndTheFirstEntryWins) {
    mx::test::TempDir dir;
    dir.Write("MX-MAINT.TWC", test::Bytes(Entries{{"jo smith   ", 4}, {"Al", 2}, {"JO SMITH", 9}}));
    CountdownFile countdown(dir / "MX-MAINT.TWC");
    // Entries are numbered from 1, which leaves 0 free to mean that the name was not found.
    // Trailing spaces do not count in the comparison either.
    EXPECT_EQ(countdown.Find("Jo Smith"), 1u);
    EXPECT_EQ(countdown.Find("al  "), 2u);
    EXPECT_EQ(countdown.Find("Bo"), 0u);
    EXPECT_EQ(countdown.Read(1).days_left, 4);

    EXPECT_FALSE(countdown.changed());
    // Three entries exist, so the new one gets number 4, and the next lookup must already see it.
    EXPECT_EQ(countdown.Append({"Bo", 7}), 4u);
    EXPECT_EQ(countdown.Find("BO"), 4u);
    countdown.Write(2, {"Al", 1});
    EXPECT_TRUE(countdown.changed());
    EXPECT_EQ(Summary(countdown.entries()),
              (std::vector<std::pair<std::string, int>>{
                  {"jo smith", 4}, {"Al", 1}, {"JO SMITH", 9}, {"Bo", 7}}));
}

TEST(CleanUpCountdown, DropsFinishedEntriesKeepingTheOrder) {
    mx::test::TempDir dir;
    // A partial trailing record and a leftover temporary file from an interrupted run.
    dir.Write("MX-MAINT.TWC",
              test::Bytes(Entries{{"A", 0}, {"B", 3}, {"C", -2}, {"D", 1}}) + "torn");
    dir.Write("MX-MAINT.TMP", test::Bytes(Entries{{"Stale", 5}}));

    CleanUpCountdown(dir / "MX-MAINT.TWC", dir / "MX-MAINT.TMP");

    // Only counts above zero stay, so 0 and -2 both go. Had the old temporary file been extended,
    // Stale with its 5 days would appear here.
    EXPECT_EQ(dir.Read("MX-MAINT.TWC"), (test::Bytes(Entries{{"B", 3}, {"D", 1}})));
    EXPECT_FALSE(dir.Exists("MX-MAINT.TMP"));
}

TEST(CleanUpCountdown, NothingLeftRemovesBothFiles) {
    mx::test::TempDir dir;
    dir.Write("MX-MAINT.TWC", test::Bytes(Entries{{"A", 0}, {"B", 0}}));
    CleanUpCountdown(dir / "MX-MAINT.TWC", dir / "MX-MAINT.TMP");
    EXPECT_FALSE(dir.Exists("MX-MAINT.TWC"));
    EXPECT_FALSE(dir.Exists("MX-MAINT.TMP"));
}

TEST(CleanUpCountdown, WaitsWhileAnotherHolderHasTheFileLocked) {
    mx::test::TempDir dir;
    dir.Write("MX-MAINT.TWC", test::Bytes(Entries{{"A", 0}, {"B", 2}}));
    RecordFile holder(dir / "MX-MAINT.TWC", TwitCountdownRecord::kSize);
    holder.Lock();
    std::atomic<bool> released{false};
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The flag is set before the lock is released. In the other order the clean-up could
        // finish in between and the check below would fail without cause.
        released = true;
        holder.Unlock();
    });
    CleanUpCountdown(dir / "MX-MAINT.TWC", dir / "MX-MAINT.TMP");
    // This must not be an ASSERT: returning here with the thread not yet joined would end the
    // whole program.
    EXPECT_TRUE(released) << "the clean-up went ahead under another holder's lock";
    other.join();
    EXPECT_EQ(dir.Read("MX-MAINT.TWC"), (test::Bytes(Entries{{"B", 2}})));
}

}  // namespace
}  // namespace mx::maint
