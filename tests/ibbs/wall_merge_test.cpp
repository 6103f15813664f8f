// The duplicate test through the index gives exactly what comparing each received
// record with every wall record gives.
#include "ibbs/wall_merge.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "common/records.hpp"
#include "common/text.hpp"
#include "tests/ibbs/board.hpp"

namespace mx::ibbs {
namespace {

// The record-by-record rule: the first 60 characters, trailing blanks removed, upper case.
std::string TextKey(std::string_view record) {
    return Upper(TrimRight(record.substr(0, 60)));
}

std::vector<std::string> NaiveMerge(std::vector<std::string> wall,
                                    const std::vector<std::string>& packet) {
    std::vector<std::string> keys;
    for (const std::string& w : wall) keys.push_back(TextKey(w));
    for (const std::string& q : packet) {
        bool duplicate = false;
        const std::string key = TextKey(q);
        for (const std::string& w : keys) {
            if (w == key) {
                duplicate = true;
                break;
            }
        }
        if (!duplicate) {
            wall.push_back(q);
            keys.push_back(key);
        }
    }
    return wall;
}

// Texts drawn from a small alphabet so that near-misses are common: letters in both
// cases, blanks inside and at the end, bytes above 127 (whose case never changes), NUL.
std::string RandomText(std::mt19937& random) {
    static const std::string alphabet = std::string("aAbBzZ{`@[ ") + "\x81\x9a\xe1" + '\0';
    std::uniform_int_distribution<int> length(0, 4), pick(0, static_cast<int>(alphabet.size()) - 1);
    std::string text;
    for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
    if (random() % 3 == 0) text += std::string(random() % 5, ' ');
    if (random() % 7 == 0) text = std::string(55, 'x') + text;  // differences past 60 too
    return QuoteRecord{text, 7, "By", "At", 'N', "12-24-1999", 'N'}.Encode();
}

TEST(WallMerge, IndexGivesTheRecordByRecordResult) {
    // A packet far larger than the wall makes the index grow while records are added.
    struct Case {
        int rounds, wall, packet;
    };
    std::mt19937 random(20240611);
    for (const Case& c : {Case{40, 60, 80}, Case{2, 10, 3000}}) {
        for (int round = 0; round < c.rounds; ++round) {
            mx::test::TempDir dir;
            std::vector<std::string> wall, packet;
            for (int i = 0; i < c.wall; ++i) wall.push_back(RandomText(random));
            for (int i = 0; i < c.packet; ++i) packet.push_back(RandomText(random));
            std::string bytes;
            for (const std::string& w : wall) bytes += w;
            const std::string path = dir.Write("MURALIX.DAT", bytes);

            std::size_t added = 0;
            {
                WallMerge merge(path);
                EXPECT_EQ(merge.count(), wall.size());
                for (const std::string& q : packet) added += merge.Add(q) ? 1 : 0;
                merge.Close();
            }
            std::string expected;
            for (const std::string& r : NaiveMerge(wall, packet)) expected += r;
            ASSERT_EQ(dir.Read("MURALIX.DAT"), expected) << c.packet << " round " << round;
            EXPECT_EQ(wall.size() + added, expected.size() / QuoteRecord::kSize);
        }
    }
}

// Streamed, the wall is read once per piece of the packet: whatever the pieces, the
// result is the record-by-record one, duplicates within the packet and across pieces
// included. A record added without its piece prepared (pieces of 0) takes the slow way
// and must agree too.
TEST(WallMerge, StreamedPiecesGiveTheRecordByRecordResult) {
    std::mt19937 random(20261226);
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{500}}) {
        for (int round = 0; round < 6; ++round) {
            mx::test::TempDir dir;
            std::vector<std::string> wall, packet;
            for (int i = 0; i < 60; ++i) wall.push_back(RandomText(random));
            for (int i = 0; i < 300; ++i) packet.push_back(RandomText(random));
            std::string bytes, incoming;
            for (const std::string& w : wall) bytes += w;
            for (const std::string& q : packet) incoming += q;
            const std::string path = dir.Write("MURALIX.DAT", bytes);
            std::size_t added = 0;
            {
                WallMerge merge(path, {}, WallReading::kStreamed);
                merge.Reserve(packet.size());
                const std::size_t size = QuoteRecord::kSize;
                for (std::size_t i = 0; i < packet.size(); ++i) {
                    if (piece != 0 && i % piece == 0) {
                        merge.Prepare(std::string_view(incoming).substr(i * size, piece * size));
                    }
                    added += merge.Add(std::string_view(incoming).substr(i * size, size)) ? 1 : 0;
                    // Written in the middle: the next piece's pass reads them from the file.
                    if (i == 150) merge.Flush();
                }
                merge.Close();
            }
            std::string expected;
            for (const std::string& r : NaiveMerge(wall, packet)) expected += r;
            ASSERT_EQ(dir.Read("MURALIX.DAT"), expected)
                << "pieces of " << piece << " round " << round;
            EXPECT_EQ(wall.size() + added, expected.size() / QuoteRecord::kSize);
        }
    }
}

// A wall large enough to be read in several parts at once: the wall's texts found at
// the ends of every stretch of it, in other case and with trailing blanks, are all
// known; new texts are added once, in the packet's order.
TEST(WallMerge, ALargeWallReadInPartsFindsTextsAnywhereInIt) {
    constexpr std::size_t kWall = 16384 * 8 + 5;
    auto wall_text = [](std::size_t i) { return "Wall quote number " + std::to_string(i); };
    std::string bytes;
    bytes.reserve(kWall * QuoteRecord::kSize);
    for (std::size_t i = 0; i < kWall; ++i) {
        bytes += QuoteRecord{wall_text(i), 7, "By", "At", 'N', "12-24-1999", 'N'}.Encode();
    }
    std::vector<std::string> packet, added;
    auto receive = [&](const std::string& text, bool is_new) {
        packet.push_back(QuoteRecord{text, 3, "Far", "Away", 'N', "12-25-1999", 'N'}.Encode());
        if (is_new) added.push_back(packet.back());
    };
    for (std::size_t k = 0; k <= 16; ++k) {
        const std::size_t at = std::min(kWall - 1, kWall * k / 16);
        for (std::size_t i : {at == 0 ? at : at - 1, at, std::min(kWall - 1, at + 1)}) {
            receive(Upper(wall_text(i)) + "   ", false);
        }
        receive("New quote " + std::to_string(k), true);
        receive("NEW QUOTE " + std::to_string(k) + " ", false);  // the packet's own duplicate
    }
    std::string incoming;
    for (const std::string& q : packet) incoming += q;
    mx::test::TempDir dir;
    const std::string path = dir.Write("MURALIX.DAT", bytes);
    std::size_t count = 0;
    {
        WallMerge merge(path, {}, WallReading::kStreamed);
        merge.Reserve(packet.size());
        merge.Prepare(incoming);
        for (std::size_t i = 0; i < packet.size(); ++i) {
            count += merge.Add(std::string_view(incoming).substr(i * QuoteRecord::kSize,
                                                                 QuoteRecord::kSize))
                         ? 1
                         : 0;
        }
        merge.Close();
    }
    for (const std::string& q : added) bytes += q;
    EXPECT_EQ(count, added.size());
    ASSERT_EQ(dir.Read("MURALIX.DAT"), bytes);
}

// The sieve before the whole hash may let through what differs, never stop what the
// rule calls the same: texts alike but for case, trailing blanks, NUL past a short
// record's end, and bytes past the 60th.
TEST(WallMerge, ThePrefixHashKeepsWhatTheRuleCallsTheSame) {
    const std::string padded = "AB" + std::string(QuoteRecord::kSize - 2, '\0');
    const std::string long_text(70, 'q');
    const struct {
        std::string a, b;
    } cases[] = {
        {QuoteRecord{"Hello there, wall of the night", 7, "", "", 'N', "", 'N'}.Encode(),
         QuoteRecord{"HELLO THERE, WALL OF THE NIGHT  ", 9, "X", "Y", 'Y', "", 'Y'}.Encode()},
        {std::string("ab"), padded},
        {std::string("aB") + std::string(30, '\0'), padded},
        {long_text.substr(0, 60) + "tail one", long_text.substr(0, 60) + "other tail"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SameText(c.a, c.b)) << c.a;
        EXPECT_EQ(TextPrefixHash(c.a), TextPrefixHash(c.b)) << c.a;
        EXPECT_EQ(TextHash(c.a), TextHash(c.b)) << c.a;
    }
}

TEST(WallMerge, RecordsAreWrittenWhenTheMergeStopsOnAFailure) {
    mx::test::TempDir dir;
    const std::string path = dir.Write("MURALIX.DAT", "");
    try {
        WallMerge merge(path);
        merge.Add(QuoteRecord{"first", 7, "", "", 'N', "", 'N'}.Encode());
        throw std::runtime_error("the user file failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(dir.Read("MURALIX.DAT").size(), QuoteRecord::kSize);
}

// Small arrays come from the heap, large ones are mapped: each kind is zeroed, kept
// whole through a move and given back the way it came.
// Records from a source that was cut shorter while they were read are never written:
// what a flush wrote before stays, the rest is dropped, the files are released and the
// failure names the source.
TEST(WallMerge, NothingMoreIsWrittenOnceTheSourceWasCut) {
    for (WallReading reading : {WallReading::kStreamed, WallReading::kIndexed}) {
        mx::test::TempDir dir;
        const std::string first = QuoteRecord{"on the wall", 7, "", "", 'N', "", 'N'}.Encode();
        const std::string path = dir.Write("MURALIX.DAT", first);
        const std::string queue = dir.Write("MURALIX.EXP", "");
        std::string incoming;
        for (const char* text : {"one", "two", "three"}) {
            incoming += QuoteRecord{text, 7, "", "", 'N', "", 'N'}.Encode();
        }
        const std::string_view records(incoming);
        auto watch = std::make_shared<CutWatch>(dir / "MXL00005.TBO");
        {
            WallMerge merge(path, reading == WallReading::kIndexed ? queue : std::string(),
                            reading);
            merge.Prepare(records, watch);
            ASSERT_TRUE(merge.Add(records.substr(0, QuoteRecord::kSize)));
            merge.Flush();
            ASSERT_TRUE(merge.Add(records.substr(QuoteRecord::kSize, QuoteRecord::kSize)));
            watch->MarkCut();
            try {
                merge.Flush();
                FAIL() << "a cut source was written";
            } catch (const FileError& error) {
                EXPECT_EQ(std::string(error.what()), "cannot read " + dir / "MXL00005.TBO" +
                                                         ": it was cut shorter while it was read");
            }
            EXPECT_NO_THROW(merge.Close());
        }
        EXPECT_EQ(dir.Read("MURALIX.DAT"), first + incoming.substr(0, QuoteRecord::kSize));
        if (reading == WallReading::kIndexed) {
            EXPECT_EQ(dir.Read("MURALIX.EXP"), incoming.substr(0, QuoteRecord::kSize));
        }
    }
}

TEST(WallMerge, ZeroedArraysSmallAndLarge) {
    for (std::size_t count : {std::size_t{100}, std::size_t{3} << 20}) {
        ZeroedArray<std::uint32_t> array(count);
        ASSERT_EQ(array.size(), count);
        EXPECT_EQ(array[0], 0u);
        EXPECT_EQ(array[count - 1], 0u);
        array[count - 1] = 7;
        ZeroedArray<std::uint32_t> moved(std::move(array));
        EXPECT_EQ(moved[count - 1], 7u);
        EXPECT_TRUE(array.empty());
    }
}

TEST(WallMerge, APartRecordAtTheWallsEndIsCutAndItsWholeRecordTaken) {
    // A kill in the middle of writing "second" left 100 of its bytes (its whole text):
    // the part is no record, so the whole "second" from the packet is added in its place.
    mx::test::TempDir dir;
    const std::string first =
        QuoteRecord{"first", 7, "Al", "Here", 'N', "12-24-1999", 'N'}.Encode();
    const std::string second =
        QuoteRecord{"second", 9, "Bo", "There", 'N', "12-24-1999", 'N'}.Encode();
    const std::string path = dir.Write("MURALIX.DAT", first + second.substr(0, 100));
    {
        WallMerge merge(path);
        EXPECT_EQ(merge.count(), 1u);
        EXPECT_FALSE(merge.Add(first));
        EXPECT_TRUE(merge.Add(second));
    }
    EXPECT_EQ(dir.Read("MURALIX.DAT"), first + second);
}

// The co-ordinator's queue: a quote goes into it when it is added to the wall and the
// queue does not hold its text yet (a rerun after a stop between the queue's write and
// the wall's), and a part record at the queue's end is cut as at the wall's.
TEST(WallMerge, TheQueueTakesWhatTheWallTakesOnce) {
    mx::test::TempDir dir;
    auto q = [](const std::string& text) {
        return QuoteRecord{text, 7, "Al", "Here", 'N', "12-24-1999", 'N'}.Encode();
    };
    const std::string wall = dir.Write("MURALIX.DAT", q("on both") + q("on the wall"));
    const std::string queue =
        dir.Write("MURALIX.EXP", q("on both") + q("QUEUED ONLY") + q("torn").substr(0, 90));
    {
        WallMerge merge(wall, queue);
        for (const char* text : {"on the wall", "queued only", "new one", "torn", "NEW ONE"}) {
            merge.Add(q(text));
        }
    }
    EXPECT_EQ(dir.Read("MURALIX.DAT"),
              q("on both") + q("on the wall") + q("queued only") + q("new one") + q("torn"));
    EXPECT_EQ(dir.Read("MURALIX.EXP"), q("on both") + q("QUEUED ONLY") + q("new one") + q("torn"));
}

}  // namespace
}  // namespace mx::ibbs
