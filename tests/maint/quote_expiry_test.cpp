/*
 * Checks quote expiry at three levels: the date rule alone, the marking of expired records inside
 * an open record file, and the whole quote phase, which packs the database. The date cases need no
 * files; the other tests write databases, run the code and compare the raw bytes left behind. A
 * phase works on a RunState built from the stored configuration, a run date, a log and a console,
 * so those are set up before it is called. The last test also covers the user phase, since both
 * must leave their database alone when the pack fails.
 */
#include "maint/quote_expiry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/files.hpp"
#include "common/pack.hpp"
#include "common/text_log.hpp"
#include "maint/user_expiry.hpp"
#include "tests/maint/wall.hpp"

namespace mx::maint {
namespace {

using test::Quote;

// The cases that expire have the same day field in a different month. 01-15-1999 against
// 01-15-1998 does not expire although a year has passed, because the month is the same. A quote
// from 01-31 does not fall due on 03-01, so a missing 31st is not carried into the next month. The
// day "5 " does not match "05".
TEST(AnniversaryReached, SameDayOfAnotherMonthWhateverTheYear) {
    struct Case {
        const char* today;
        const char* date;
        bool expires;
    } const cases[] = {
        {"02-15-1998", "01-15-1998", true},  {"03-15-1998", "01-15-1998", true},
        {"12-15-1999", "01-15-1998", true},  {"02-14-1998", "01-15-1998", false},
        {"01-15-1999", "01-15-1998", false}, {"01-15-1998", "01-15-1998", false},
        {"03-01-1998", "01-31-1998", false}, {"02-05-1998", "01-5 -1998", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnniversaryReached(c.today, c.date), c.expires)
            << "posted " << c.date << ", run on " << c.today;
    }
}

// Of the three whole records only the second falls due on 02-15-1998: the first has day 14, and
// the third was posted on the run date itself.
TEST(MarkExpiredQuotes, MarksInPlaceAndLeavesTheRestByteForByte) {
    mx::test::TempDir dir;
    const std::string keep1 = Quote("first", "01-14-1998").Encode();
    const std::string expire = Quote("second", "01-15-1998", "Al").Encode();
    const std::string keep2 = Quote("third", "02-15-1998").Encode();
    // A torn last record whose date would match: it is not a record and is not read.
    const std::string tail = Quote("torn", "01-15-1998").Encode().substr(0, 142);
    const std::string path = dir.Write("MURALIX.DAT", keep1 + expire + keep2 + tail);

    RecordFile file(path, QuoteRecord::kSize);
    // The file holds 3 * 143 + 142 = 571 bytes, so there are three whole records to scan and the
    // remainder must survive untouched.
    EXPECT_EQ(MarkExpiredQuotes(file, file.CutCount(), "02-15-1998"), 1u);
    // The file is closed first so that the bytes read back below are what the next program to open
    // it would find.
    file.Close();

    const std::string after = dir.Read("MURALIX.DAT");
    ASSERT_EQ(after.size(), 3 * QuoteRecord::kSize + 142);
    // Records are 143 bytes long: the first fills offsets 0 to 142, the marked one 143 to 285, and
    // the rest starts at 286.
    EXPECT_EQ(after.substr(0, 143), keep1);
    EXPECT_EQ(after.substr(286), keep2 + tail);
    QuoteRecord marked = QuoteRecord::Decode(after.substr(143, 143));
    // The marker is nine characters, padded with spaces to the full field: 9 + 26 = 35 for the
    // name and 9 + 25 = 34 for the board.
    EXPECT_EQ(marked.posted_by, "<DELETED>" + std::string(26, ' '));
    EXPECT_EQ(marked.posted_at, "<DELETED>" + std::string(25, ' '));
    // Copying the two marked fields into the original makes both records equal only if every other
    // encoded field is unchanged.
    QuoteRecord original = QuoteRecord::Decode(expire);
    original.posted_by = marked.posted_by;
    original.posted_at = marked.posted_at;
    EXPECT_EQ(marked.Encode(), original.Encode()) << "only the two name fields change";
}

// The pack begins at the first expiring quote; when that lies beyond the first mapped
// window, the quotes before it are copied too, less the ones marked before.
TEST(RunQuotePhase, APackBegunLateStillCopiesEveryQuoteBeforeIt) {
    const std::size_t per_window = kRecordWindowBytes / QuoteRecord::kSize;
    const std::size_t count = per_window + 20;
    // Both numbers count from 1. Record 7 lies in the first window, while the expiring one is the
    // fifth record after that window.
    const std::size_t marked = 7, expiring = per_window + 5;
    std::vector<QuoteRecord> quotes;
    for (std::size_t n = 1; n <= count; ++n) {
        quotes.push_back(Quote(std::to_string(n), n == expiring ? "01-15-1998" : "01-20-1998",
                               n == marked ? "<DELETED>" : "Jo Smith"));
    }
    test::Wall wall;
    wall.Quotes(quotes);
    std::string screen;
    Console console(screen, ConsoleOptions{});
    TextLog log(wall.Path("MURALIX.LOG"));
    RunState run(ConfigRecord::Decode(wall.dir.Read("MURALIX.CFG")), "02-15-1998", log, console);
    RunQuotePhase(run);
    // Two quotes leave the file but only one is counted: a quote that was already marked before
    // the run does not add to the total.
    EXPECT_EQ(run.totals.quotes_deleted, 1);

    std::string expected;
    for (std::size_t n = 1; n <= count; ++n) {
        if (n != marked && n != expiring) expected += quotes[n - 1].Encode();
    }
    const std::string after = wall.dir.Read("MURALIX.DAT");
    EXPECT_EQ(after.size(), expected.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole databases; the size
    // check above gives the first hint.
    EXPECT_TRUE(after == expected) << "the packed quotes differ";
    EXPECT_NE(wall.dir.Read("MURALIX.LOG")
                  .find("# Quotes Database Packed, 1 Quotes Deleted\r\n"
                        "# Quotes Database Packed Successfully\r\n"),
              std::string::npos);
}

// Nothing is marked in place before the pack: a pack that cannot start leaves each
// database byte for byte as it was.
TEST(NightlyPhases, APackThatFailsLeavesTheDatabaseAsItWas) {
    // The function pointer lets one loop put both phases through the same steps, each with its own
    // database and pack file.
    struct Case {
        const char* database;
        const char* pack_file;
        void (*phase)(RunState&);
    } const cases[] = {{"MURALIX.DAT", "MURALIX.PAK", RunQuotePhase},
                       {"PLAYER.DAT", "PLAYER.PAK", RunUserPhase}};
    for (const Case& c : cases) {
        test::Wall wall;
        wall.Quotes({Quote("old", "01-15-1998"), Quote("kept", "01-20-1998"),
                     Quote("marked", "01-20-1998", "<deleted>")});
        wall.Users({test::User("Al Idle", "01-15-1998"), test::User("Bo Busy", "02-10-1998"),
                    test::User("Cy Twit", "01-20-1998", 'Y', 1)});
        const std::string before = wall.dir.Read(c.database);
        // A directory already holding the pack file's name makes opening that file for writing
        // fail.
        ASSERT_EQ(::mkdir(wall.Path(c.pack_file).c_str(), 0755), 0);
        std::string screen;
        Console console(screen, ConsoleOptions{});
        TextLog log(wall.Path("MURALIX.LOG"));
        RunState run(ConfigRecord::Decode(wall.dir.Read("MURALIX.CFG")), "02-15-1998", log,
                     console);
        EXPECT_THROW(c.phase(run), FileError) << c.database;
        // The quotes include one due to expire, so a phase that marked records before opening its
        // pack file would show up here as changed bytes.
        EXPECT_EQ(wall.dir.Read(c.database), before) << c.database;
    }
}

}  // namespace
}  // namespace mx::maint
