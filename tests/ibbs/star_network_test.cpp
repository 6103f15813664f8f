// A whole star network on one machine: a co-ordinator and two boards, each with its own
// tree. The test stands in for the mailers: it carries every packet a run wrote from the
// sender's data directory to the receiver's inbound directory, and takes the messages
// that announced them as sent.
#include <gtest/gtest.h>

#include <map>

#include "tests/ibbs/board.hpp"

namespace mx::ibbs::test {
namespace {

class StarNetwork : public ThreeBoards {
  protected:
    // Carries from's packets; returns how many.
    int Carry(const Board& from) { return static_cast<int>(Carried(from).size()); }
};

TEST_F(StarNetwork, AQuoteReachesTheOtherBoardAndComesBackAsADuplicate) {
    // What the door stores for a caller of board two: the wall and the export file.
    const QuoteRecord hello = Quote("Hello from board two", "Ann Caller", 'N', "Board Two");
    two.Wall({hello});
    two.Export({hello});
    // A twitted caller on board three; the same person has accounts on the hub and two.
    const QuoteRecord rude = Quote("rude words ****", "Rude Dude", 'Y', "Board Three");
    three.Wall({rude});
    three.Export({rude});
    for (const Board* b : {&hub, &two}) b->Users({User("rude dude")});

    Run(two, "-IBBSOUT");
    Run(three, "-IBBSOUT");
    EXPECT_EQ(Carry(two), 1);
    EXPECT_EQ(Carry(three), 1);

    Run(hub, "-IBBSIN");
    EXPECT_EQ(Texts(hub.Wall()),
              (std::vector<std::string>{"Hello from board two", "rude words ****"}));
    EXPECT_EQ(hub.Users()[0].twit_flag, 'Y');

    Run(hub, "-IBBSOUT");
    EXPECT_EQ(Carry(hub), 2);

    Run(two, "-IBBSIN");
    Run(three, "-IBBSIN");
    EXPECT_EQ(Texts(two.Wall()),
              (std::vector<std::string>{"Hello from board two", "rude words ****"}));
    EXPECT_EQ(Texts(three.Wall()),
              (std::vector<std::string>{"rude words ****", "Hello from board two"}));
    EXPECT_EQ(three.Wall()[1].Encode(), hello.Encode());  // every field travelled unchanged
    EXPECT_EQ(two.Users()[0].twit_flag, 'Y');

    const std::vector<std::string> log = two.LogLines();
    const std::string stamp = ">12-24-1999 03:15:00 MXL ";
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{stamp + "RUDE DUDE Auto Twitted on BOARD THREE",
                                        stamp + "Skipped 1 Duplicate Records",
                                        stamp + "Added 1 Records to MURALIX.DAT"}));
    for (const Board* b : {&hub, &two, &three}) {
        EXPECT_TRUE(b->List("inbound").empty());
        EXPECT_TRUE(b->List("data").empty());
        EXPECT_FALSE(b->Exists("wall", "MURALIX.EXP") && !b->Export().empty());
    }

    // Nothing new: a second round sends nothing anywhere.
    Run(two, "-IBBSOUT");
    Run(hub, "-IBBSIN");
    Run(hub, "-IBBSOUT");
    EXPECT_EQ(Carry(two) + Carry(hub), 0);
}

TEST_F(StarNetwork, NodeListAndLockoutListReachEveryBoard) {
    hub.Write("wall", "MURALIX.BUS", "Banned Person\r\nAnother One\r\n");
    Run(hub, "-NODELIST");
    Run(hub, "-LOCKOUT");
    EXPECT_EQ(Carry(hub), 4);
    for (const Board* b : {&two, &three}) {
        Run(*b, "-IBBSIN");
        EXPECT_EQ(b->Read("ibbs", "MXL-NODE.DAT"), hub.Read("ibbs", "MXL-NODE.DAT"));
        EXPECT_EQ(b->Read("wall", "MURALIX.BUS"), "Banned Person\r\nAnother One\r\n");
        EXPECT_TRUE(b->List("inbound").empty());
    }
}

}  // namespace
}  // namespace mx::ibbs::test
