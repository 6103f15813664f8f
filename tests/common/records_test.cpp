/*
 * Pins the byte layout of the fixed-size records, the parsing of addresses and the reading and
 * writing of the config files. The expected bytes are put together by hand with Pad for text
 * fields and Le for 16-bit numbers, then compared with what Encode gives, so a moved or resized
 * field shows up as a difference. Decode is checked by encoding its result again, and by looking
 * at single fields. The config file tests build on the same 512-byte record and compare the files
 * on disk with its encoding.
 */
#include "common/records.hpp"

#include <gtest/gtest.h>

#include "common/address.hpp"
#include "common/config.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx {
namespace {

// Fills up with blanks to the field width; a longer text would be cut to it.
std::string Pad(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}
// Two bytes, low byte first. The cast to unsigned gives negative values their two's complement
// form: -2 is 0xFFFE and is stored as FE FF.
std::string Le(int value) {
    auto u = static_cast<std::uint16_t>(value);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

TEST(ConfigRecord, DefaultsAreByteExact) {
    std::string expected = Pad("0:0/0", 35) + Pad("0:0/0", 35) + Pad("C:\\XL", 60) +
                           Pad("C:\\XL\\IBBS", 60) + Pad("C:\\XL\\DATA", 60) +
                           Pad("C:\\FD\\NETMAIL", 60) + Pad("C:\\FD\\FILE", 60) +
                           Pad("C:\\XL\\LOG", 60) + std::string(3, '\0') + Le(0) + Le(0) + Le(0) +
                           Pad("Full SysOp Name", 33) + Le(14) + Pad("BBS Name", 34) +
                           std::string(1, '\0') + Le(1) + std::string(1, '\0');
    // Checks the hand-made string itself before it is used: 2 * 35 + 6 * 60 + 3 + 3 * 2 + 33 + 2 +
    // 34 + 1 + 2 + 1 = 512.
    ASSERT_EQ(expected.size(), 512u);
    EXPECT_EQ(ConfigRecord::Defaults().Encode(), expected);
}

TEST(ConfigRecord, FieldsSitAtTheirOffsets) {
    ConfigRecord r = ConfigRecord::Defaults();
    r.own_address = "1:234/56";
    // Must run while own_address still holds a real address. It is overwritten below, and the
    // numbers 1, 234 and 56 have to stay as derived here.
    ASSERT_TRUE(DeriveOwnNumbers(r));
    r.attach_flag = 5;
    r.coordinator_flag = 5;
    // A value unlike its neighbours', so that bytes 430 to 432 would show reserved trading places
    // with a flag.
    r.reserved = 7;
    r.auto_twit_flag = 5;
    r.multiline_flag = 5;
    r.backdrop_number = 3;
    r.lockout_days = -2;
    // One character too many: it must be cut off and not push the following fields along.
    r.own_address = std::string(36, 'a');  // cut to 35
    r.logs_path = std::string(61, 'p');    // cut to 60
    std::string b = r.Encode();
    ASSERT_EQ(b.size(), 512u);
    EXPECT_EQ(b.substr(0, 35), std::string(35, 'a'));
    // Two address fields of 35 and five paths of 60 come first: 70 + 300 = 370.
    EXPECT_EQ(b.substr(370, 60), std::string(60, 'p'));
    EXPECT_EQ(b[430], 5);
    EXPECT_EQ(b[431], 7);
    EXPECT_EQ(b[432], 5);
    EXPECT_EQ(b.substr(433, 6), Le(1) + Le(234) + Le(56));
    EXPECT_EQ(b.substr(472, 2), Le(-2));
    EXPECT_EQ(b[508], 5);
    EXPECT_EQ(b.substr(509, 2), Le(3));
    EXPECT_EQ(b[511], 5);
    EXPECT_EQ(ConfigRecord::Decode(b).Encode(), b);
}

TEST(Records, DecodeThenEncodeKeepsEveryByte) {
    // Fields hold odd bytes (NULs, trailing junk) that must survive a read and write back.
    std::string user = Pad("Jo Smith", 30) + std::string("\0\0\0", 3) + Le(3) + "01-15-1998" +
                       "02-14-1998" + "21:07" + "Y";
    std::string quote = Pad("  hello wall", 60) + Le(12) + Pad("Jo Smith", 35) +
                        Pad("Some BBS", 34) + "N" + "03-07-1998" + "Y";
    std::string node = Le(2) + Le(250) + Le(160) + Pad("The Board", 35);
    std::string twc = Pad("JO SMITH", 35) + Le(7);
    std::string ttt = Pad("No One Yet", 33) + Le(0) + Le(0);
    // These sizes guard the samples above. A sample of the wrong length would be padded or cut,
    // and the round trip would fail for the wrong reason.
    ASSERT_EQ(user.size(), UserRecord::kSize);
    ASSERT_EQ(quote.size(), QuoteRecord::kSize);
    ASSERT_EQ(node.size(), NodeRecord::kSize);
    ASSERT_EQ(twc.size(), TwitCountdownRecord::kSize);
    ASSERT_EQ(ttt.size(), TopTwitRecord::kSize);
    EXPECT_EQ(UserRecord::Decode(user).Encode(), user);
    EXPECT_EQ(QuoteRecord::Decode(quote).Encode(), quote);
    EXPECT_EQ(NodeRecord::Decode(node).Encode(), node);
    EXPECT_EQ(TwitCountdownRecord::Decode(twc).Encode(), twc);
    EXPECT_EQ(TopTwitRecord::Decode(ttt).Encode(), ttt);
}

TEST(Records, DecodedFieldsHaveTheirMeaning) {
    std::string quote = Pad("Hi there", 60) + Le(-1) + Pad("Jo Smith", 35) + Pad("Some BBS", 34) +
                        "Y" + "03-07-1998" + "N";
    QuoteRecord q = QuoteRecord::Decode(quote);
    EXPECT_EQ(q.colour, -1);
    // Decoding keeps the padding, so the field is 35 characters long and not 8. Trimming is left
    // to the caller, and without the blanks a round trip could not keep every byte.
    EXPECT_EQ(q.posted_by.size(), 35u);
    EXPECT_EQ(q.posted_by.substr(0, 8), "Jo Smith");
    EXPECT_EQ(q.author_twitted, 'Y');
    EXPECT_EQ(q.posted_on, "03-07-1998");
    EXPECT_EQ(q.continuation, 'N');

    UserRecord u;
    u.name = "Jo";
    u.first_date = "01-02-2026";
    u.last_date = "01-03-2026";
    u.last_time = "21:07:33";  // cut to hh:mm
    // twit_count and twit_flag were not set above, so this also pins their defaults, 0 and 'N'.
    EXPECT_EQ(u.Encode(), Pad("Jo", 33) + Le(0) + "01-02-2026" + "01-03-2026" + "21:07" + "N");

    // Five bytes more than a node record holds: 6 for the numbers and 35 for the name make 41, and
    // the rest is ignored.
    NodeRecord n = NodeRecord::Decode(Le(1) + Le(2) + Le(3) + std::string(40, 'x'));
    EXPECT_EQ(n.zone, 1);
    EXPECT_EQ(n.node, 3);
    EXPECT_EQ(n.bbs_name, std::string(35, 'x'));

    TopTwitRecord t{"Jo", 5, 8};
    EXPECT_EQ(t.Encode(), Pad("Jo", 33) + Le(5) + Le(8));
}

// Each field gets a letter of its own, which must turn up at the offset constant. Code that reads
// or patches single fields in raw bytes depends on these constants matching Encode.
TEST(Records, EveryOffsetIsWhereItsFieldIsStored) {
    QuoteRecord q;
    q.posted_by = "B";
    q.author_twitted = 'Y';
    q.posted_on = "D";
    UserRecord u;
    u.name = "N";
    u.last_date = "L";
    u.twit_flag = 'T';
    const std::string quote = q.Encode(), user = u.Encode();
    struct Case {
        const std::string& bytes;
        std::size_t offset;
        char stored;
    } const cases[] = {
        {quote, QuoteRecord::kPostedByOffset, 'B'}, {quote, QuoteRecord::kAuthorTwittedOffset, 'Y'},
        {quote, QuoteRecord::kPostedOnOffset, 'D'}, {user, UserRecord::kNameOffset, 'N'},
        {user, UserRecord::kLastDateOffset, 'L'},   {user, UserRecord::kTwitFlagOffset, 'T'},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bytes.at(c.offset), c.stored) << c.offset;
    EXPECT_EQ(quote.at(QuoteRecord::kPostedByOffset + QuoteRecord::kPostedByWidth - 1), ' ');
    // posted_at was left empty and is padded with blanks, so its first byte is a blank too.
    EXPECT_EQ(quote.at(QuoteRecord::kPostedByOffset + QuoteRecord::kPostedByWidth), ' ')
        << "posted-at follows";
    EXPECT_EQ(NetmailHeader::kSubjectWidth, 72u);
}

TEST(Records, ShortInputDecodesAsNulPadded) {
    UserRecord u = UserRecord::Decode("Jo");
    EXPECT_EQ(u.name.substr(0, 2), "Jo");
    // The missing bytes count as NUL, not as the defaults of a new record: the flag is '\0' here,
    // where a fresh UserRecord encodes 'N'.
    EXPECT_EQ(u.twit_count, 0);
    EXPECT_EQ(u.twit_flag, '\0');
}

// well_formed does not promise numeric pieces: "x:y/z" has both separators and passes with three
// zeros. It is false when a separator is missing or a number had to be clamped.
struct AddressCase {
    const char* text;
    int zone, net, node;
    bool well_formed;
};

TEST(ParseAddress, LastSeparatorWinsAndPointsRoundAway) {
    const AddressCase cases[] = {
        {"2:250/160", 2, 250, 160, true},
        {"1:234/56", 1, 234, 56, true},
        {"2:250/160.1", 2, 250, 160, true},
        {"2:250/160.5", 2, 250, 160, true},  // half to even
        {"2:250/161.5", 2, 250, 162, true},
        // Every separator re-reads its piece; a piece read from the start stops at
        // the first character that cannot continue a number.
        {"1:2:3/4", 1, 3, 4, true},
        {"1:2/3/4", 1, 2, 4, true},
        {"2:250/160   ", 2, 250, 160, true},
        {"250/160", 0, 250, 160, false},  // no zone: zone stays 0
        {"2:250", 2, 0, 250, false},      // no "/": all after ":" is the node
        {"160", 0, 0, 160, false},
        {"", 0, 0, 0, false},
        {"1:99999/1", 1, 32767, 1, false},  // out of 16 bits: clamped
        {"x:y/z", 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        Address a = ParseAddress(c.text);
        EXPECT_EQ(a.zone, c.zone) << c.text;
        EXPECT_EQ(a.net, c.net) << c.text;
        EXPECT_EQ(a.node, c.node) << c.text;
        EXPECT_EQ(a.well_formed, c.well_formed) << c.text;
    }
}

TEST(ConfigFiles, BothFilesHoldTheSameRecordAndReadBack) {
    test::TempDir wall, ibbs;
    ConfigRecord r = ConfigRecord::Defaults();
    // The trailing blanks stand for a path padded to its field width. They must be trimmed before
    // the path is used, or the second file would not land in ibbs.
    r.ibbs_path = ibbs.path() + "   ";
    r.bbs_name = "Night Owl";
    WriteConfigFiles(r, wall.path());
    std::string a = wall.Read("MURALIX.CFG"), b = ibbs.Read("MXL-IBBS.CFG");
    EXPECT_EQ(a.size(), 512u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, r.Encode());
    auto back = ReadConfig(wall / "MURALIX.CFG");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Encode(), a);
}

TEST(ConfigFiles, SavingOverAnExistingFileReplacesRecordOneOnly) {
    test::TempDir wall;
    wall.Write("MURALIX.CFG", std::string(600, 'z'));
    ConfigRecord r = ConfigRecord::Defaults();
    // Sends the second file to the temporary directory as well, instead of the default path.
    r.ibbs_path = wall.path();
    WriteConfigFiles(r, wall.path());
    std::string a = wall.Read("MURALIX.CFG");
    // The record takes the first 512 bytes; the 88 behind it must not be cut off.
    ASSERT_EQ(a.size(), 600u);
    EXPECT_EQ(a.substr(0, 512), r.Encode());
    EXPECT_FALSE(wall.Exists("MURALIX.CFG.new"));
}

TEST(ConfigFiles, AbsentWhenMissingOrUnderTwoBytesAndShortFilesPadWithNul) {
    test::TempDir wall;
    EXPECT_FALSE(ReadConfig(wall / "MURALIX.CFG").has_value());
    wall.Write("MURALIX.CFG", "x");
    EXPECT_FALSE(ReadConfig(wall / "MURALIX.CFG").has_value());
    // Five bytes are enough to be read. The backdrop number lies at byte 509, far past them, and
    // so comes out as 0.
    wall.Write("MURALIX.CFG", "0:0/0");
    auto r = ReadConfig(wall / "MURALIX.CFG");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->own_address.substr(0, 5), "0:0/0");
    EXPECT_EQ(r->backdrop_number, 0);
}

}  // namespace
}  // namespace mx
