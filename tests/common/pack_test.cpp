/*
 * Packs record files in a temporary directory and checks what is left in the database and in the
 * pack file. Packing copies the kept records to the pack file and then puts that file in the
 * database's place, so the tests look at both names after a normal run, an interrupted one and one
 * that keeps nothing. The database stays locked meanwhile, which is tested with an append from a
 * second process. The later tests lock a RecordFile themselves and pass it in, down to driving
 * PackWriter window by window.
 */
#include "common/pack.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx {
namespace {

constexpr KeyField kPostedBy{QuoteRecord::kPostedByOffset, QuoteRecord::kPostedByWidth};

// Encodes one full record. The tests mark a record as deleted through the author field, the one
// kPostedBy points at; board and date are only filler.
std::string Quote(const std::string& text, const std::string& by) {
    QuoteRecord q;
    q.text = text;
    q.posted_by = by;
    q.posted_at = "BBS";
    q.posted_on = "01-15-1998";
    return q.Encode();
}

std::vector<std::string> Texts(const std::string& bytes) {
    std::vector<std::string> out;
    // Adding to i rather than subtracting from size() keeps the unsigned arithmetic from wrapping
    // when bytes is shorter than one record. A partial record at the end is skipped.
    for (std::size_t i = 0; i + QuoteRecord::kSize <= bytes.size(); i += QuoteRecord::kSize) {
        out.push_back(TrimRight(QuoteRecord::Decode(bytes.substr(i, QuoteRecord::kSize)).text));
    }
    return out;
}

// The mark counts in either case and with trailing blanks, so "two" and "four" go and the other
// four records stay.
TEST(PackDatabase, KeepsUnmarkedRecordsInOrderAndDropsEveryFormOfTheMark) {
    test::TempDir dir;
    std::string db = Quote("one", "Jo") + Quote("two", "<DELETED>") + Quote("three", "Al") +
                     Quote("four", "<deleted>   ") + Quote("five", "Bo") +
                     Quote("six", " <DELETED>");
    dir.Write("MURALIX.DAT", db + "partial");  // a trailing partial record is dropped
    PackResult r =
        PackDatabase(dir / "MURALIX.DAT", dir / "MURALIX.PAK", QuoteRecord::kSize, kPostedBy);
    EXPECT_EQ(r.kept, 4u);
    EXPECT_EQ(r.dropped, 2u);
    EXPECT_TRUE(r.replaced);
    // " <DELETED>" with a leading blank is not the mark.
    EXPECT_EQ(Texts(dir.Read("MURALIX.DAT")),
              (std::vector<std::string>{"one", "three", "five", "six"}));
    EXPECT_EQ(dir.Read("MURALIX.DAT").size(), 4 * QuoteRecord::kSize);
    EXPECT_FALSE(dir.Exists("MURALIX.PAK"));
}

TEST(PackDatabase, WhenNothingIsKeptTheDatabaseGoesAndAnEmptyPackFileStays) {
    test::TempDir dir;
    dir.Write("MURALIX.DAT", Quote("a", "<DELETED>") + Quote("b", "<DELETED>"));
    PackResult r =
        PackDatabase(dir / "MURALIX.DAT", dir / "MURALIX.PAK", QuoteRecord::kSize, kPostedBy);
    EXPECT_EQ(r.kept, 0u);
    // replaced is false although the database is gone, so a caller cannot read false as "nothing
    // was changed".
    EXPECT_FALSE(r.replaced);
    EXPECT_FALSE(dir.Exists("MURALIX.DAT"));
    ASSERT_TRUE(dir.Exists("MURALIX.PAK"));
    EXPECT_EQ(dir.Read("MURALIX.PAK").size(), 0u);
}

TEST(PackDatabase, ALeftoverPackFileIsEmptiedFirst) {
    test::TempDir dir;
    // Three stale records against one kept: if the pack file were only written over from its
    // start, "stale2" and "stale3" would follow "keep" into the database.
    dir.Write("MURALIX.PAK", Quote("stale1", "X") + Quote("stale2", "X") + Quote("stale3", "X"));
    dir.Write("MURALIX.DAT", Quote("keep", "Jo") + Quote("gone", "<DELETED>"));
    PackDatabase(dir / "MURALIX.DAT", dir / "MURALIX.PAK", QuoteRecord::kSize, kPostedBy);
    EXPECT_EQ(Texts(dir.Read("MURALIX.DAT")), (std::vector<std::string>{"keep"}));
}

TEST(PackDatabase, ACrashBeforeTheReplacementLosesNothing) {
    test::TempDir dir;
    std::string original = Quote("keep", "Jo") + Quote("gone", "<DELETED>") + Quote("also", "Al");
    dir.Write("MURALIX.DAT", original);
    struct Crash {};
    // The last argument is called once the pack file is written and before it takes the database's
    // place. Throwing from it stops the run at exactly that point.
    EXPECT_THROW(PackDatabase(dir / "MURALIX.DAT", dir / "MURALIX.PAK", QuoteRecord::kSize,
                              kPostedBy, [] { throw Crash{}; }),
                 Crash);
    // The old database is whole and the pack file holds every kept record.
    EXPECT_EQ(dir.Read("MURALIX.DAT"), original);
    EXPECT_EQ(Texts(dir.Read("MURALIX.PAK")), (std::vector<std::string>{"keep", "also"}));
    // The next run packs again from the intact database.
    PackDatabase(dir / "MURALIX.DAT", dir / "MURALIX.PAK", QuoteRecord::kSize, kPostedBy);
    EXPECT_EQ(Texts(dir.Read("MURALIX.DAT")), (std::vector<std::string>{"keep", "also"}));
}

TEST(PackDatabase, AnAppendWaitingOnTheLockLandsInThePackedDatabase) {
    test::TempDir dir;
    dir.Write("MURALIX.DAT", Quote("keep", "Jo") + Quote("gone", "<DELETED>"));
    // The child writes one byte to this pipe to tell the parent that it is running.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = -1;
    PackDatabase(dir / "MURALIX.DAT", dir / "MURALIX.PAK", QuoteRecord::kSize, kPostedBy, [&] {
        // Another process appends while the pack holds the lock.
        child = fork();
        if (child == 0) {
            char c = 1;
            (void)!write(ready[1], &c, 1);
            AppendRecord(dir / "MURALIX.DAT", QuoteRecord::kSize, Quote("late", "Al"),
                         CountRule::kRounded);
            // _exit ends the child here. Returning from the lambda would let it carry on with the
            // pack and the rest of the test run as a second process.
            _exit(0);
        }
        char c;
        (void)!read(ready[0], &c, 1);
        // The byte in the pipe shows only that the child has started, not that it has reached the
        // lock, hence the pause.
        usleep(100 * 1000);  // let the child block on the lock
    });
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    // The append must go to the new file. Written to the one that was replaced, "late" would
    // vanish with it.
    EXPECT_EQ(Texts(dir.Read("MURALIX.DAT")), (std::vector<std::string>{"keep", "late"}));
}

}  // namespace
}  // namespace mx

namespace mx {
namespace {

TEST(PackDatabase, PacksADatabaseTheCallerAlreadyHoldsLocked) {
    test::TempDir dir;
    // Three records of 61 bytes; the middle one is the 9-byte mark plus 52 blanks. The key field
    // of 33 bytes at offset 0 therefore holds the mark and 24 blanks.
    dir.Write("PLAYER.DAT",
              std::string(61, 'a') + "<DELETED>" + std::string(52, ' ') + std::string(61, 'c'));
    RecordFile db(dir / "PLAYER.DAT", 61);
    db.Lock();
    PackResult r = PackDatabase(db, dir / "PLAYER.PAK", KeyField{0, 33});
    EXPECT_EQ(r.kept, 2u);
    EXPECT_EQ(dir.Read("PLAYER.DAT"), std::string(61, 'a') + std::string(61, 'c'));
    // The lock went with the file: a new append does not wait.
    EXPECT_EQ(AppendRecord(dir / "PLAYER.DAT", 61, std::string(61, 'd'), CountRule::kRounded), 3u);
}

}  // namespace
}  // namespace mx

namespace mx {
namespace {

// More records than one mapped window holds, so stretches meet window boundaries.
std::string ManyQuotes(std::size_t n) {
    std::string bytes;
    // Counting from 1 makes each record's text its own record number, so no two records are alike
    // and a misplaced one shows.
    for (std::size_t i = 1; i <= n; ++i) bytes += Quote(std::to_string(i), "Jo");
    return bytes;
}

TEST(PackAllBut, LeavesOutTheChosenAndWritesTheChangedAcrossWindows) {
    // Whole records per window. With 50 more than that, the second window is only partly filled.
    const std::size_t per_window = kRecordWindowBytes / QuoteRecord::kSize;
    const std::size_t count = per_window + 50;
    test::TempDir dir;
    const std::string original = ManyQuotes(count);
    dir.Write("MURALIX.DAT", original + "torn tail");
    // First, on both sides of the window boundary, and last; one changed in each window.
    const std::vector<std::size_t> dropped = {1, per_window, per_window + 1, count};
    const std::string changed_text = Quote("changed", "Al");
    // Records 2 and per_window + 2 each come right after a dropped one, so a changed record is
    // written directly behind a gap in both windows.
    const ChangedRecords changed = {{2, changed_text}, {per_window + 2, changed_text}};
    RecordFile db(dir / "MURALIX.DAT", QuoteRecord::kSize);
    db.Lock();
    const PackResult r = PackAllBut(db, count, dropped, dir / "MURALIX.PAK", changed);
    EXPECT_EQ(r.dropped, 4u);
    EXPECT_EQ(r.kept, count - 4);
    EXPECT_TRUE(r.replaced);

    std::string expected;
    for (std::size_t n = 1; n <= count; ++n) {
        if (std::find(dropped.begin(), dropped.end(), n) != dropped.end()) continue;
        // Record numbers start at 1, so record n begins at byte (n - 1) * kSize of the original.
        expected += n == 2 || n == per_window + 2
                        ? changed_text
                        : original.substr((n - 1) * QuoteRecord::kSize, QuoteRecord::kSize);
    }
    const std::string after = dir.Read("MURALIX.DAT");
    EXPECT_EQ(after.size(), expected.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
    EXPECT_TRUE(after == expected) << "the packed records differ";
}

TEST(PackWriter, NothingChangesUntilFinish) {
    test::TempDir dir;
    const std::string original = Quote("a", "Jo") + Quote("b", "Al");
    dir.Write("MURALIX.DAT", original);
    {
        RecordFile db(dir / "MURALIX.DAT", QuoteRecord::kSize);
        db.Lock();
        PackWriter pack(db, dir / "MURALIX.PAK");
        VisitWindows(db, 2, [&](const RecordView& window) {
            // The callback gets the record's number, counted from 1, and returns the bytes to
            // write, or nullopt to leave the record out.
            pack.Add(window, [](std::size_t n, std::string_view record) {
                return n == 1 ? std::nullopt : std::optional<std::string_view>(record);
            });
        });
        // Stopped here (no Finish): the database is as it was.
    }
    EXPECT_EQ(dir.Read("MURALIX.DAT"), original);
    // Add has already put "b" in the pack file. Such a leftover does no harm, since the next pack
    // empties the file first.
    EXPECT_EQ(Texts(dir.Read("MURALIX.PAK")), (std::vector<std::string>{"b"}));
}

}  // namespace
}  // namespace mx
