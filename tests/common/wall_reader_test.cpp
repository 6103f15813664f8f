/*
 * Checks reading the latest lines of the wall file, newest first, together with the total number
 * of records. Line() encodes a record to put in the file and Texts() reduces a result to its
 * trimmed texts for comparison. The last test runs a reader on a second thread against a writer
 * that holds the file's lock.
 */
#include "common/wall_reader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "common/text.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx {
namespace {

std::string Line(const std::string& text) {
    QuoteRecord q;
    q.text = text;
    q.posted_by = "Jo Smith";
    q.posted_at = "Test BBS";
    q.posted_on = "02-15-2026";
    return q.Encode();
}

std::vector<std::string> Texts(const NewestQuotes& newest) {
    std::vector<std::string> out;
    for (const auto& q : newest.quotes) out.push_back(TrimRight(q.text));
    return out;
}

TEST(ReadNewestQuotes, TakesOnlyTheWantedLinesFromTheEndNewestFirst) {
    test::TempDir dir;
    const std::string path = dir.Write("MURALIX.DAT", Line("one") + Line("two") + Line("three"));
    // The count reports the whole file even when fewer lines are wanted: asking for 0 still gives
    // 3, and asking for 10 gives just the three there are.
    const struct {
        std::size_t wanted;
        std::vector<std::string> texts;
    } cases[] = {{0, {}},
                 {2, {"three", "two"}},
                 {3, {"three", "two", "one"}},
                 {10, {"three", "two", "one"}}};
    for (const auto& c : cases) {
        const NewestQuotes newest = ReadNewestQuotes(path, c.wanted);
        EXPECT_EQ(newest.count, 3u) << c.wanted;
        EXPECT_EQ(Texts(newest), c.texts) << c.wanted;
    }
}

TEST(ReadNewestQuotes, AMissingWallIsEmptyAndStaysMissing) {
    test::TempDir dir;
    const NewestQuotes newest = ReadNewestQuotes(dir / "MURALIX.DAT", 200);
    EXPECT_EQ(newest.count, 0u);
    EXPECT_TRUE(newest.quotes.empty());
    EXPECT_FALSE(dir.Exists("MURALIX.DAT"));
}

TEST(ReadNewestQuotes, WaitsForAnAppendThatHoldsTheLock) {
    test::TempDir dir;
    const std::string path = dir.Write("MURALIX.DAT", Line("old"));
    RecordFile appender(path, QuoteRecord::kSize);
    appender.Lock();
    const std::string line = Line("new");
    // Leaves record 2 incomplete, so a reader that ignored the lock would meet a broken line.
    appender.WriteMany(2, std::string_view(line).substr(0, 100));  // half way through
    auto reading = std::async(std::launch::async, [&] { return ReadNewestQuotes(path, 5); });
    EXPECT_EQ(reading.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    appender.Write(2, line);
    // The lock must go before reading.get(), which blocks until the reader has finished.
    appender.Unlock();
    const NewestQuotes newest = reading.get();
    EXPECT_EQ(Texts(newest), (std::vector<std::string>{"new", "old"}));
    EXPECT_EQ(TrimRight(newest.quotes[0].posted_by), "Jo Smith");
}

}  // namespace
}  // namespace mx
