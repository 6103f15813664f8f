// Packet names, counts as the screen shows them, and the header's date text.
#include "ibbs/packets.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "ibbs/job_error.hpp"
#include "ibbs/netmail.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx::ibbs {
namespace {

// The kind selects both the three letters in front and the extension, and the number is padded
// with zeros: 7 gives 00007. Both ends of the range, 0 and 99999, are accepted.
TEST(Packets, NamesCarryTheNumberInFiveDigits) {
    struct Case {
        PacketKind kind;
        long number;
        const char* name;
    } const cases[] = {
        {PacketKind::kWallToBoard, 123, "MXL00123.TBO"},
        {PacketKind::kWallToBoard, 7, "MXL00007.TBO"},
        {PacketKind::kWallToCoordinator, 5, "MXL00005.TBI"},
        {PacketKind::kLockout, 12345, "MXB12345.TBO"},
        {PacketKind::kNodeList, 0, "MXN00000.TBO"},
        {PacketKind::kNodeList, 99999, "MXN99999.TBO"},
    };
    for (const Case& c : cases) EXPECT_EQ(PacketName(c.kind, c.number), c.name);
}

TEST(Packets, NumberOutsideFiveDigitsIsRefused) {
    // 100000 is the first number needing a sixth digit. A negative one would put a sign in the
    // name, so it throws as well.
    for (long number : {-1L, -32768L, 100000L}) {
        EXPECT_THROW(PacketName(PacketKind::kLockout, number), JobError) << number;
    }
}

// The text starts with a space and keeps at most seven significant digits: 200 / 143 gives
// 1.398601, and 100 / 143 gives 0.6993007, where the leading zero is not counted. A whole quotient
// such as 286 / 143 has no decimal point.
TEST(Packets, CountIsTheExactQuotient) {
    EXPECT_EQ(CountText(0, 143), " 0");
    EXPECT_EQ(CountText(286, 143), " 2");
    EXPECT_EQ(CountText(200, 143), " 1.398601");
    EXPECT_EQ(CountText(100, 143), " 0.6993007");
}

TEST(Netmail, DateIsDayMonthYearAndTime) {
    EXPECT_EQ(MessageDate(DateTime{1999, 3, 7, 22, 15, 9}), "07 Mar 99  22:15:09");
    // The year keeps its last two digits, so 2000 becomes 00, and midnight is written out in full.
    EXPECT_EQ(MessageDate(DateTime{2000, 12, 31, 0, 0, 0}), "31 Dec 00  00:00:00");
}

// The point after the node (.1) stays in the text but does not reach the node number, and the
// trailing blanks are dropped.
TEST(Netmail, RouteAddressIsParsedLikeOwnAddress) {
    Destination d = RouteDestination("2:250/160.1   ");
    EXPECT_EQ(d.zone, 2);
    EXPECT_EQ(d.net, 250);
    EXPECT_EQ(d.node, 160);
    EXPECT_EQ(d.text, "2:250/160.1");
}

}  // namespace
}  // namespace mx::ibbs

namespace mx::ibbs {
namespace {

// Mapped pieces give the records as copied ones do, wherever a piece starts in a page;
// a packet cut shorter under its piece marks the watch instead of stopping the run.
TEST(Packets, MappedPiecesAreTheRecordsAndACutIsWatched) {
    mx::test::TempDir dir;
    std::string bytes;
    // Neighbouring records hold different letters, so a piece that is skipped, repeated or shifted
    // shows up in the comparison.
    for (int i = 0; i < 100; ++i)
        bytes += std::string(QuoteRecord::kSize, static_cast<char>('A' + i % 26));
    const std::string path = dir.Write("MXL00005.TBO", bytes);
    ReceivedPacket packet(path, QuoteRecord::kSize);
    ASSERT_TRUE(packet.Settle(std::chrono::nanoseconds(0)));
    std::string read;
    std::string_view piece;
    // 100 records do not divide evenly by 7, so the last piece has to be shorter than the limit.
    // Each piece must still end on a record boundary, or a record would be split between two
    // calls.
    while (packet.NextPiece(piece, 7 * QuoteRecord::kSize)) {
        EXPECT_EQ(piece.size() % QuoteRecord::kSize, 0u);
        read.append(piece);
    }
    EXPECT_EQ(read, bytes);
    EXPECT_FALSE(packet.watch()->cut());

    ReceivedPacket again(path, QuoteRecord::kSize);
    ASSERT_TRUE(again.Settle(std::chrono::nanoseconds(0)));
    ASSERT_TRUE(again.NextPiece(piece, bytes.size()));
    // The file shrinks while its piece is still mapped. Touching a mapped page past the end of a
    // file normally raises SIGBUS, which would end the process.
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    // This read is what touches the lost pages: they must come back as NUL bytes. The watch is
    // asked only afterwards, because the cut is noticed through such a read.
    EXPECT_EQ(piece.substr(piece.size() - QuoteRecord::kSize),
              std::string(QuoteRecord::kSize, '\0'));
    EXPECT_TRUE(again.watch()->cut());
}

TEST(Packets, TwitFlagIsFoundAtItsOffset) {
    QuoteRecord q;
    q.author_twitted = 'Y';
    q.posted_on = "12-24-1999";
    EXPECT_EQ(q.Encode()[QuoteRecord::kAuthorTwittedOffset], 'Y');
}

TEST(Netmail, HeaderRoundTrip) {
    NetmailHeader h;
    h.subject = "/bbs/data/MXL00005.TBI";
    h.attributes = 0x0193;
    h.dest_node = 510;
    std::string bytes = h.Encode();
    ASSERT_EQ(bytes.size(), 190u);
    // The subject starts at byte 72 and this one is 22 characters long, so the NUL that ends it
    // sits at 72 + 22 = 94. The attributes and the node number are both above 255, so losing
    // either byte of them would show after decoding.
    EXPECT_EQ(bytes.substr(72, 22), "/bbs/data/MXL00005.TBI");
    EXPECT_EQ(bytes[94], '\0');
    NetmailHeader back = NetmailHeader::Decode(bytes);
    EXPECT_EQ(back.subject, h.subject);
    EXPECT_EQ(back.attributes, 0x0193);
    EXPECT_EQ(back.dest_node, 510);
}

}  // namespace
}  // namespace mx::ibbs
