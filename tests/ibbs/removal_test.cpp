// Removal of a post from every wall, run through build/bin/mxl-ibbs on a star of three
// temporary board trees; the test carries the packets as the mailers would.
#include <gtest/gtest.h>

#include <map>

#include "common/removals.hpp"
#include "tests/ibbs/board.hpp"

namespace mx::ibbs::test {
namespace {

const std::string kStamp = ">12-24-1999 03:15:00 MXL ";

class Removal : public ThreeBoards {
  protected:
    // Board two's name in the node list differs from its configured name by blanks and
    // letter case only: the co-ordinator's check must see them as one.
    Removal() {
        hub.NodeList({Node(1, 234, 1, "The Hub"), Node(1, 234, 2, " board two "),
                      Node(1, 234, 3, "Board Three")});
    }

    std::vector<std::string> Carry(const Board& from) { return Carried(from); }

    // What the quotes manager leaves when the sysop removes the lines everywhere: the
    // lines gone from the wall, kept, and queued.
    static void SysopRemoves(const Board& board, const std::vector<QuoteRecord>& lines) {
        std::vector<QuoteRecord> wall = board.Wall();
        std::erase_if(wall, [&](const QuoteRecord& q) {
            for (const QuoteRecord& line : lines) {
                if (q.Encode() == line.Encode()) return true;
            }
            return false;
        });
        board.Wall(wall);
        board.Write("wall", "MURALIX.RMQ", Bytes(lines));
        KeepRemovals(board.File("wall", "MURALIX.RMK"), Bytes(lines), "12-24-1999");
    }

    // The post on every wall after one round from board two.
    void PostEverywhere(const QuoteRecord& post) {
        two.Wall({post});
        two.Export({post});
        Run(two, "-IBBSOUT");
        Carry(two);
        Run(hub, "-IBBSIN");
        Run(hub, "-IBBSOUT");
        Carry(hub);
        Run(two, "-IBBSIN");
        Run(three, "-IBBSIN");
        for (const Board* b : {&hub, &two, &three}) ASSERT_EQ(Texts(b->Wall()).size(), 1u);
    }

    static bool Logged(const Board& board, const std::string& line) {
        const std::vector<std::string> log = board.LogLines();
        return std::find(log.begin(), log.end(), kStamp + line) != log.end();
    }
};

TEST_F(Removal, ABoardsRemovalReachesTheHubAndEveryOtherWall) {
    const QuoteRecord spam = Quote("Buy cheap pills", "Spam Bot", 'N', "Board Two");
    const QuoteRecord kept = Quote("A kind word", "Ann Caller", 'N', "Board Two");
    PostEverywhere(spam);
    for (const Board* b : {&hub, &three}) b->Wall({spam, kept, spam});
    SysopRemoves(two, {spam});

    Run(two, "-IBBSOUT");
    EXPECT_EQ(Carry(two), (std::vector<std::string>{"MXR00002.TBI"}));
    EXPECT_FALSE(two.Exists("wall", "MURALIX.RMQ")) << "sent once";
    Run(hub, "-IBBSIN");
    EXPECT_EQ(Texts(hub.Wall()), (std::vector<std::string>{"A kind word"}));
    EXPECT_TRUE(Logged(hub, "Removed 2 Records from MURALIX.DAT"));
    EXPECT_TRUE(hub.List("inbound").empty());

    Run(hub, "-IBBSOUT");
    EXPECT_EQ(Carry(hub), (std::vector<std::string>{"MXR00002.TBO", "MXR00003.TBO"}));
    Run(three, "-IBBSIN");
    Run(two, "-IBBSIN");
    EXPECT_EQ(Texts(three.Wall()), (std::vector<std::string>{"A kind word"}));
    EXPECT_TRUE(Logged(three, "Removed 2 Records from MURALIX.DAT"));
    EXPECT_TRUE(Logged(two, "Removed 0 Records from MURALIX.DAT"));
    for (const Board* b : {&hub, &two, &three}) {
        const auto records = Records<KeptRemoval>(b->Read("wall", "MURALIX.RMK"));
        ASSERT_EQ(records.size(), 1u) << b->config.bbs_name << ": kept once";
        EXPECT_EQ(records[0].removal, spam.Encode());
        EXPECT_TRUE(b->List("inbound").empty());
    }
    // A second round has nothing to send.
    Run(two, "-IBBSOUT");
    Run(hub, "-IBBSOUT");
    EXPECT_TRUE(Carry(two).empty());
    EXPECT_TRUE(Carry(hub).empty());
}

TEST_F(Removal, ABoardsRemovalOfAnotherBoardsPostIsRefusedAndLogged) {
    const QuoteRecord theirs = Quote("Posted on two", "Ann Caller", 'N', "Board Two");
    const QuoteRecord own = Quote("Posted on three", "Bob Caller", 'N', "BOARD THREE  ");
    hub.Wall({theirs, own});
    three.Write("wall", "MURALIX.RMQ", Bytes(std::vector<QuoteRecord>{theirs, own}));
    Run(three, "-IBBSOUT");
    Carry(three);
    Run(hub, "-IBBSIN");
    EXPECT_EQ(Texts(hub.Wall()), (std::vector<std::string>{"Posted on two"}));
    EXPECT_TRUE(Logged(hub, "Refused 1 Removals from Node 3"));
    EXPECT_TRUE(Logged(hub, "Removed 1 Records from MURALIX.DAT"));
    EXPECT_EQ(Texts(Records<QuoteRecord>(hub.Read("wall", "MURALIX.RMQ"))),
              (std::vector<std::string>{"Posted on three"}))
        << "only the accepted removal goes on";
    // A packet that names another node than its sender's is read as that node's: the
    // name in the node list decides, whatever the file claims.
    hub.Write("inbound", "MXR00002.TBI", own.Encode());
    Run(hub, "-IBBSIN");
    EXPECT_TRUE(Logged(hub, "Refused 1 Removals from Node 2"));
}

TEST_F(Removal, ARemovalThatArrivesBeforeItsPostKeepsThePostOffTheWall) {
    const QuoteRecord spam = Quote("Late spam", "Spam Bot", 'N', "Board Two");
    const QuoteRecord other = Quote("Fine words", "Ann Caller", 'N', "Board Two");
    // Board three's mailer gets the removal first, the packet with the post after.
    three.Write("inbound", "MXR00003.TBO", spam.Encode());
    Run(three, "-IBBSIN");
    three.Write("inbound", "MXL00003.TBO", Bytes(std::vector<QuoteRecord>{other, spam}));
    Run(three, "-IBBSIN");
    EXPECT_EQ(Texts(three.Wall()), (std::vector<std::string>{"Fine words"}));
    EXPECT_TRUE(Logged(three, "Skipped 1 Removed Records"));
    EXPECT_TRUE(Logged(three, "Added 1 Records to MURALIX.DAT"));

    // On the hub, both in one run: the removal is taken first, and the post is neither
    // on its wall nor sent on.
    two.Write("wall", "MURALIX.RMQ", spam.Encode());
    two.Export({spam, other});
    Run(two, "-IBBSOUT");
    Carry(two);
    Run(hub, "-IBBSIN");
    EXPECT_EQ(Texts(hub.Wall()), (std::vector<std::string>{"Fine words"}));
    EXPECT_EQ(Texts(hub.Export()), (std::vector<std::string>{"Fine words"}));
    EXPECT_TRUE(Logged(hub, "Skipped 1 Removed Records"));
}

TEST_F(Removal, KeptRemovalsExpireAfterSixtyDaysInTheNightlyRun) {
    const QuoteRecord spam = Quote("Old spam", "Spam Bot", 'N', "Board Two");
    three.Write("inbound", "MXR00003.TBO", spam.Encode());
    Run(three, "-IBBSIN");  // kept from 12-24-1999
    const struct {
        const char* night;
        bool kept;
    } nights[] = {{"2000-02-22 02:00:00", true}, {"2000-02-23 02:00:00", false}};
    for (const auto& n : nights) {
        Outcome maint = RunIbbs(three.Dir("wall"), {}, n.night, 0, MURALIX_BIN_DIR "/mx-maint");
        ASSERT_EQ(maint.status, 0) << maint.out << maint.err;
        EXPECT_EQ(Records<KeptRemoval>(three.Read("wall", "MURALIX.RMK")).size(), n.kept ? 1u : 0u)
            << n.night;
        three.Write("inbound", "MXL00003.TBO", spam.Encode());
        Run(three, "-IBBSIN", n.night);
        EXPECT_EQ(Texts(three.Wall()).size(), n.kept ? 0u : 1u) << n.night;
    }
    EXPECT_NE(three.Read("logs", "MURALIX.LOG").find("# Kept Removals Dropped, 1"),
              std::string::npos);
}

TEST_F(Removal, RemoteTextNeverReachesTheLog) {
    // Control bytes and a made-up log line in every text field of the records.
    const QuoteRecord hostile = Quote("\x1b[2J\r\n>12-24-1999 03:15:00 MXL Forged", "Evil\r\nBot",
                                      'N', "Board Three\x1b[0m");
    hub.Wall({hostile});
    hub.Write("inbound", "MXR00003.TBI", hostile.Encode());
    three.Wall({hostile});
    three.Write("inbound", "MXR00003.TBO", hostile.Encode());
    for (const Board* b : {&hub, &three}) {
        Run(*b, "-IBBSIN");
        const std::string log = b->Read("logs", "MXL-IBBS.LOG");
        EXPECT_EQ(log.find('\x1b'), std::string::npos) << b->config.bbs_name;
        EXPECT_EQ(log.find("Forged"), std::string::npos) << b->config.bbs_name;
        EXPECT_EQ(log.find("Evil"), std::string::npos) << b->config.bbs_name;
    }
    EXPECT_TRUE(Logged(hub, "Refused 1 Removals from Node 3"));
    EXPECT_TRUE(Logged(three, "Removed 1 Records from MURALIX.DAT"));
}

TEST_F(Removal, APacketBringsNoMoreThanTheMostRemovals) {
    const QuoteRecord last = Quote("The last one", "Jo Smith", 'N', "Board Two");
    const QuoteRecord first = Quote("The first one", "Jo Smith", 'N', "Board Two");
    three.Wall({first, last});
    std::string packet = first.Encode();
    for (std::size_t i = 1; i < kMostRemovalsPerPacket; ++i) {
        packet += Quote("Filler " + std::to_string(i), "Jo Smith", 'N', "Board Two").Encode();
    }
    packet += last.Encode();  // one over the most
    three.Write("inbound", "MXR00003.TBO", packet);
    Run(three, "-IBBSIN");
    EXPECT_EQ(Texts(three.Wall()), (std::vector<std::string>{"The last one"}));
    EXPECT_TRUE(Logged(three, "Refused 1 Removals over the 10000 one packet may bring"));
    EXPECT_TRUE(Logged(three, "Removed 1 Records from MURALIX.DAT"));
    EXPECT_EQ(Records<KeptRemoval>(three.Read("wall", "MURALIX.RMK")).size(),
              kMostRemovalsPerPacket);
    EXPECT_TRUE(three.List("inbound").empty());
}

}  // namespace
}  // namespace mx::ibbs::test
