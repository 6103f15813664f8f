// mxl-ibbs itself, run under faketime in temporary board trees.
#include <gtest/gtest.h>

#include "tests/ibbs/board.hpp"

namespace mx::ibbs::test {
namespace {

// Both strings carry the default time of Board::Run. The clock stands still during a run, so whole
// log lines can be compared; a test that passes another time cannot use them.
const std::string kCreated = " << MXL_IBBS Log Created on 12-24-1999 at 03:15:00 >>";
const std::string kStamp = ">12-24-1999 03:15:00 MXL ";

// The header and text of a message as the other boards' tools read them, built here
// byte by byte from the FTS-0001 layout.
std::string ExpectedMessage(const std::string& subject, int dest_zone, int dest_net, int dest_node,
                            int orig_zone, int orig_net, int orig_node, bool crash,
                            const std::string& dest_text, const std::string& orig_text,
                            const std::string& date = "24 Dec 99  03:15:00") {
    // Pads with NUL bytes on the right up to the field width. Longer text would be cut to the
    // width without a closing NUL.
    auto zfill = [](std::string text, std::size_t width) {
        text.resize(width, '\0');
        return text;
    };
    // Header numbers are 16 bits with the low byte first: 250 becomes FA 00 and 510 becomes FE 01.
    auto word = [](int v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    };
    // The four text fields take 36 + 36 + 72 + 20 = 164 bytes, so the numbers that follow begin at
    // offset 164.
    std::string m =
        zfill("Muralix IBBS", 36) + zfill("Muralix", 36) + zfill(subject, 72) + zfill(date, 20);
    // The order is not symmetrical: the destination node comes before the origin node, but the
    // origin net comes before the destination net. Swapping a pair keeps the length right and
    // would go unnoticed by the size check below. A crash message differs only in bit 0x0002 of
    // the attributes, 0x0193 against 0x0191.
    m += word(1) + word(dest_node) + word(orig_node) + word(0) + word(orig_net) + word(dest_net) +
         word(dest_zone) + word(orig_zone) + word(0) + word(0) + word(0) +
         word(crash ? 0x0193 : 0x0191) + word(0);
    // 164 bytes of text and 13 words of 2 bytes make 190. This is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    EXPECT_EQ(m.size(), 190u);
    // The text lines end in "\n\r", line feed first, unlike the "\r\n" of the log. No NUL is added
    // after the last line, and the tests compare the whole file, so the program's message must end
    // there too.
    m += "\x01IBBS: " + dest_text + " " + orig_text + "\n\r";
    m += "\x01INTL " + dest_text + " " + orig_text + "\n\r";
    m += "\x01"
         "FLAGS KFS DIR\n\r";
    m += "\x01TID: MXL-IBBS 102\n\r";
    return m;
}

// Compared in full with standard output, so the blank lines at both ends count as well.
const std::vector<std::string> kUsage = {
    "MXL-IBBS Version 1.0.2 - Muralix Inter-BBS Processor",
    "",
    "",
    "<Usage>",
    "",
    "MXL-IBBS [command]",
    "",
    "[command]",
    "",
    "-IBBSOUT       Process Outgoing Muralix IBBS packets",
    "-IBBSIN        Process Incoming Muralix IBBS packets",
    "-RESETALL      Reset all Walls and User Database",
    "-NODELIST      Export Nodelists",
    "",
    "",
};

std::string UsageText() {
    std::string text;
    for (const std::string& line : kUsage) text += line + "\n";
    return text;
}

// ---- command line and configuration

TEST(IbbsCommandLine, UsageScreenForNoOrUnknownSwitch) {
    // No argument at all is a plain request for the screen and ends with 0. Anything not
    // understood ends with 2, and that includes a valid switch followed by an extra word and a
    // switch without its dash. The screen goes to standard output in both cases.
    struct Case {
        std::vector<std::string> arguments;
        int status;
    } const cases[] = {
        {{}, 0}, {{"-IBBSOUTX"}, 2}, {{"-IBBSOUT", "extra"}, 2}, {{"-FOO"}, 2}, {{"IBBSOUT"}, 2},
    };
    for (const Case& c : cases) {
        Board board(5);
        Outcome run = board.Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(run.out, UsageText());
        // A job would have opened the log, and an outbound run creates an empty MURALIX.EXP when
        // there is none, so the absence of both files shows that no job was started.
        EXPECT_FALSE(board.Exists("logs", "MXL-IBBS.LOG"));
        EXPECT_FALSE(board.Exists("wall", "MURALIX.EXP"));
    }
}

// Showing the usage screen must not depend on the configuration: with the file removed the run
// still ends with 0, where a job would end with 1, and it leaves no new file behind.
TEST(IbbsCommandLine, NoSwitchCreatesNoConfiguration) {
    Board board(5);
    std::filesystem::remove(board.File("ibbs", "MXL-IBBS.CFG"));
    Outcome run = board.Run({});
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(board.Exists("ibbs", "MXL-IBBS.CFG"));
}

// On a board that is not the co-ordinator, -RESETALL is expected to log the same OUTBOUND start
// line as -IBBSOUT, so one expected log serves all five words. A fresh Board for each word keeps
// the creation line in every log.
TEST(IbbsCommandLine, SwitchInAnyLetterCaseSelectsItsJob) {
    for (const char* word : {"-IBBSOUT", "-ibbsout", "-IbbsOut", "-RESETALL", "-resetall"}) {
        Board board(5);
        Outcome run = board.Run({word});
        EXPECT_EQ(run.status, 0) << word << run.err;
        EXPECT_EQ(board.LogLines(),
                  (std::vector<std::string>{kCreated, "",
                                            kStamp + "Starting MURALIX IBBS in OUTBOUND Mode"}))
            << word;
    }
}

TEST(IbbsCommandLine, HelpAndVersion) {
    Board board(5);
    Outcome help = board.Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("-IBBSIN"), std::string::npos);
    Outcome version = board.Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the very start, so this checks the beginning of the
    // output and leaves the rest free.
    EXPECT_EQ(version.out.rfind("mxl-ibbs 1.0.2", 0), 0u) << version.out;
}

TEST(IbbsConfiguration, MissingOrShortFileFailsWithStepCode) {
    // -1 stands for no file at all; the other sizes keep that many leading bytes of a valid
    // record. A cut at 300 bytes must be refused like an empty file, so the length has to be
    // checked and not just the presence.
    for (int size : {-1, 0, 1, 300}) {
        Board board(5);
        std::string cfg = board.File("ibbs", "MXL-IBBS.CFG");
        std::filesystem::remove(cfg);
        if (size >= 0) board.Write("ibbs", "MXL-IBBS.CFG", board.config.Encode().substr(0, size));
        Outcome run = board.Run({"-IBBSOUT"});
        EXPECT_EQ(run.status, 1) << size;
        EXPECT_EQ(run.out, "ERROR:001 - Invalid Configuration Data, Run MXL-UTIL\n") << size;
        EXPECT_NE(run.err.find("MXL-IBBS.CFG"), std::string::npos) << run.err;
        // The failed run must neither create a missing configuration nor delete a short one, so
        // the file exists afterwards exactly when the test wrote it.
        EXPECT_EQ(board.Exists("ibbs", "MXL-IBBS.CFG"), size >= 0) << size;
        EXPECT_FALSE(board.Exists("logs", "MXL-IBBS.LOG"));
    }
}

TEST(IbbsConfiguration, MissingLogDirectoryFailsWithStepCode) {
    Board board(5);
    // Dir only builds the path and creates nothing, so the configuration is complete and readable
    // but points to a log directory that is not there. The same step code 001 is expected, and
    // standard error has to name the directory.
    board.config.logs_path = board.Dir("no-such-dir");
    board.WriteConfig();
    Outcome run = board.Run({"-IBBSIN"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("ERROR:001 - Invalid Configuration Data, Run MXL-UTIL\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("no-such-dir"), std::string::npos) << run.err;
}

TEST(IbbsConfiguration, CoordinatorFlagIsOnOnlyAtFive) {
    // A hand-edited 1 is not the co-ordinator: -LOCKOUT does nothing but start and end.
    Board board(1);
    board.config.coordinator_flag = 1;
    board.WriteConfig();
    board.NodeList({Node(1, 234, 1), Node(1, 234, 2)});
    board.Write("wall", "MURALIX.BUS", "Bad Guy\r\n");
    // The node list and MURALIX.BUS are in place, so a co-ordinator would have something to send
    // for both words. Here neither run may log a start line or write a packet or message. The log
    // holds one creation line for two runs because the second finds it already longer than one
    // byte.
    for (const char* word : {"-LOCKOUT", "-NODELIST"}) {
        Outcome run = board.Run({word});
        EXPECT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(board.LogLines(), (std::vector<std::string>{kCreated, ""}));
    EXPECT_TRUE(board.List("data").empty());
    EXPECT_TRUE(board.List("netmail").empty());
}

// ---- the log

TEST(IbbsLog, CreationLineOnlyForALogOfAtMostOneByte) {
    // The cases stand at 0, 1 and 2 bytes, around the limit. What was in the log stays in front:
    // "x" is followed directly by the creation line, and "xy" directly by the start line, with no
    // line break put in between.
    struct Case {
        std::string before;
        std::string after_prefix;
    } const cases[] = {
        {"", kCreated + "\r\n\r\n"},
        {"x", "x" + kCreated + "\r\n\r\n"},
        {"xy", "xy"},
    };
    for (const Case& c : cases) {
        Board board(5);
        if (!c.before.empty() || true) board.Write("logs", "MXL-IBBS.LOG", c.before);
        ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
        EXPECT_EQ(board.Read("logs", "MXL-IBBS.LOG"),
                  c.after_prefix + kStamp + "Starting MURALIX IBBS in INBOUND Mode\r\n");
    }
}

// ---- outbound

TEST(IbbsOutbound, NoExportFileSendsNothing) {
    Board board(77);
    Outcome run = board.Run({"-IBBSOUT"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The missing queue is created empty, and stays: a run with nothing to send does not delete it
    // as a run with quotes does.
    EXPECT_TRUE(board.Exists("wall", "MURALIX.EXP"));
    EXPECT_EQ(board.Read("wall", "MURALIX.EXP"), "");
    EXPECT_TRUE(board.List("data").empty());
    EXPECT_TRUE(board.List("netmail").empty());
    EXPECT_FALSE(board.Exists("ibbs", "MXL-IBBS.TMP"));
}

TEST(IbbsOutbound, ExportGoesIntoThePacketWithItsMessage) {
    Board board(77);
    // The route and the attach flag differ from the Board defaults, so the message shows that both
    // are taken from the configuration: the destination becomes 1:234/5 and the crash bit is set.
    board.config.route_address = "1:234/5";
    board.config.attach_flag = ConfigRecord::kOn;
    board.WriteConfig();
    // The twit flag of the second quote and the continuation flag of the third are set so that the
    // byte comparison of the packet also covers those fields, not just the text.
    std::vector<QuoteRecord> quotes = {Quote("one"), Quote("two", "Al", 'Y'), Quote("three")};
    quotes[2].continuation = 'Y';
    board.Export(quotes);
    Outcome run = board.Run({"-IBBSOUT"});
    ASSERT_EQ(run.status, 0) << run.err;

    // The packet is the records one after another with nothing before or after them. Its name
    // holds the sending board's own node in five digits, 77 as 00077, and ends in .TBI, the ending
    // for packets going to the hub.
    EXPECT_EQ(board.Read("data", "MXL00077.TBI"), Bytes(quotes));
    EXPECT_FALSE(board.Exists("wall", "MURALIX.EXP"));
    EXPECT_FALSE(board.Exists("ibbs", "MXL-IBBS.TMP"));
    EXPECT_FALSE(board.Exists("wall", "MXL-IBBS.EXP"));  // the queue moved aside is gone
    EXPECT_FALSE(board.Exists("ibbs", "MXL-IBBS.JNL"));  // and the step journal
    EXPECT_EQ(board.List("netmail"), std::vector<std::string>{"2.msg"});
    const std::string packet = board.File("data", "MXL00077.TBI");
    EXPECT_EQ(board.Read("netmail", "2.msg"),
              ExpectedMessage(packet, 1, 234, 5, 1, 234, 77, true, "1:234/5", "1:234/77"));
    EXPECT_EQ(board.LogLines(), (std::vector<std::string>{
                                    kCreated, "", kStamp + "Starting MURALIX IBBS in OUTBOUND Mode",
                                    kStamp + "Packet to Node 1:234/5, attached to 2.msg"}));
}

TEST(IbbsOutbound, PartRecordAtTheEndOfTheExportIsDropped) {
    Board board(77);
    // The 57 bytes after the whole record are too few to be another one. They must not reach the
    // packet, where they would sit in front of records added later, and they must not keep the
    // export file from being removed.
    board.Write("wall", "MURALIX.EXP", Quote("whole").Encode() + std::string(57, 'x'));
    ASSERT_EQ(board.Run({"-IBBSOUT"}).status, 0);
    EXPECT_EQ(Texts(Records<QuoteRecord>(board.Read("data", "MXL00077.TBI"))),
              std::vector<std::string>{"whole"});
    EXPECT_FALSE(board.Exists("wall", "MURALIX.EXP"));
}

TEST(IbbsOutbound, CollectionLeftByAFailedRunGoesFirst) {
    Board board(77);
    // Four old quotes against two new ones tell the possible mistakes apart: writing over the old
    // file from its start would give new 1, new 2, old 3, old 4, and emptying it first would lose
    // all the old ones.
    board.Write("ibbs", "MXL-IBBS.TMP",
                Bytes(std::vector<QuoteRecord>{Quote("old 1"), Quote("old 2"), Quote("old 3"),
                                               Quote("old 4")}));
    board.Export({Quote("new 1"), Quote("new 2")});
    ASSERT_EQ(board.Run({"-IBBSOUT"}).status, 0);
    EXPECT_EQ(Texts(Records<QuoteRecord>(board.Read("data", "MXL00077.TBI"))),
              (std::vector<std::string>{"old 1", "old 2", "old 3", "old 4", "new 1", "new 2"}));
    EXPECT_FALSE(board.Exists("ibbs", "MXL-IBBS.TMP"));
}

// A message attaching path, with the given attributes.
std::string AttachMessage(const std::string& path, std::uint16_t attributes) {
    // The subject of an attach message is the path of the file, which is how a message is matched
    // to its packet. The fields not set here keep their defaults, as these tests depend only on
    // the subject and the attributes.
    NetmailHeader h;
    h.from_name = "Muralix IBBS";
    h.to_name = "Muralix";
    h.subject = path;
    h.attributes = attributes;
    return h.Encode() + "\x01TID: MXL-IBBS 102\n\r";
}

TEST(IbbsOutbound, PendingPacketGrowsAndAHandedOverOneIsReplaced) {
    // A packet is pending while a message attaches its path and the sent bit 0x0008 is clear; new
    // quotes then go behind the waiting ones. In the other cases the packet has been handed over,
    // and keeping its quotes would send them twice. The last case has an unsent message, but for
    // MXL00078.TBI, so it must not count.
    struct Case {
        const char* what;
        bool message;
        std::uint16_t attributes;
        std::vector<std::string> expected;
    } const cases[] = {
        {"pending", true, 0x0191, {"waiting 1", "waiting 2", "a", "b", "c"}},
        {"sent by the tosser", true, 0x0191 | 0x0008, {"a", "b", "c"}},
        {"exported and deleted", false, 0, {"a", "b", "c"}},
        {"another file attached", true, 0x0191, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        Board board(77);
        const std::string packet = board.File("data", "MXL00077.TBI");
        board.Write("data", "MXL00077.TBI",
                    Bytes(std::vector<QuoteRecord>{Quote("waiting 1"), Quote("waiting 2")}));
        if (c.message) {
            // One side is made a std::string because == on two char pointers would compare
            // addresses, not text.
            std::string subject = std::string(c.what) == "another file attached"
                                      ? board.File("data", "MXL00078.TBI")
                                      : packet;
            board.Write("netmail", "5.msg", AttachMessage(subject, c.attributes));
        }
        board.Export({Quote("a"), Quote("b"), Quote("c")});
        ASSERT_EQ(board.Run({"-IBBSOUT"}).status, 0) << c.what;
        EXPECT_EQ(Texts(Records<QuoteRecord>(board.Read("data", "MXL00077.TBI"))), c.expected)
            << c.what;
        // With 5.msg present the new message is 5 + 2 = 7; in an empty directory the highest
        // number counts as 0, which gives 2.
        const std::string next = c.message ? "7.msg" : "2.msg";  // highest + 2
        EXPECT_TRUE(board.Exists("netmail", next)) << c.what;
    }
}

// A tosser that copies attaches into the netmail directory (crashmail with PACKETDIR
// there) and a mailer that has not sent the copy yet: the next copy of the same name would
// overwrite it, so the packet grows. Once the mailer has sent and removed it, the packet
// is replaced.
TEST(IbbsOutbound, TosserCopyNotYetSentKeepsThePacketPending) {
    for (const bool copy_waiting : {true, false}) {
        Board board(77);
        const std::vector<QuoteRecord> handed_over = {Quote("waiting 1"), Quote("waiting 2")};
        board.Write("data", "MXL00077.TBI", Bytes(handed_over));
        // No .msg file is written in this test, so the copy with the packet's name is the only
        // sign that the packet still waits.
        if (copy_waiting) board.Write("netmail", "MXL00077.TBI", Bytes(handed_over));
        board.Export({Quote("a")});
        ASSERT_EQ(board.Run({"-IBBSOUT"}).status, 0);
        const std::vector<std::string> expected =
            copy_waiting ? std::vector<std::string>{"waiting 1", "waiting 2", "a"}
                         : std::vector<std::string>{"a"};
        EXPECT_EQ(Texts(Records<QuoteRecord>(board.Read("data", "MXL00077.TBI"))), expected)
            << (copy_waiting ? "copy waiting" : "copy sent");
    }
}

TEST(IbbsOutbound, NodeOrPathThatCannotTravelStopsTheJob) {
    // The what column labels a failure, data_sub is the directory the packet would go into, and
    // named is the text that standard error must contain so that the sysop can find the bad
    // setting.
    struct Case {
        const char* what;
        int node;
        std::string data_sub;
        std::string named;
    } const cases[] = {
        {"negative node", -3, "data", "-3"},
        {"blank in the path", 77, "da ta", "da ta/MXL00077.TBI"},
        {"comma in the path", 77, "da,ta", "da,ta/MXL00077.TBI"},
        {"path over 71", 77, std::string(60, 'd'), "MXL00077.TBI"},
    };
    for (const Case& c : cases) {
        Board board(77);
        ::mkdir(board.Dir(c.data_sub).c_str(), 0755);
        // The tree is built for node 77 and the node is changed afterwards, so the configuration
        // has to be written again before the run.
        board.config.own_node = static_cast<std::int16_t>(c.node);
        // The long case is over the limit whatever the temporary root is: 60 letters and the 13
        // characters of "/MXL00077.TBI" already make 73. The limit of 71 leaves room for a closing
        // NUL in the 72-byte subject field.
        board.config.data_path = board.Dir(c.data_sub);
        board.WriteConfig();
        board.Export({Quote("kept")});
        Outcome run = board.Run({"-IBBSOUT"});
        EXPECT_EQ(run.status, 1) << c.what;
        // Code 004 marks a later step than the 001 of an unusable configuration file. By then the
        // quotes have left MURALIX.EXP, which is why they are looked for in the collection file
        // below.
        EXPECT_NE(run.out.find("ERROR:004 - Invalid Configuration Data, Run MXL-UTIL\n"),
                  std::string::npos)
            << c.what << run.out;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << c.what << ": " << run.err;
        EXPECT_TRUE(board.List("netmail").empty()) << c.what;
        EXPECT_TRUE(board.List(c.data_sub).empty()) << c.what;
        // The quotes wait in the collection file for the next run.
        EXPECT_EQ(Texts(Records<QuoteRecord>(board.Read("ibbs", "MXL-IBBS.TMP"))),
                  std::vector<std::string>{"kept"})
            << c.what;
    }
}

TEST(IbbsOutbound, MissingNetmailDirectoryFailsBeforeAnythingMoves) {
    Board board(77);
    // Unlike a bad node or path, a missing directory is expected to stop the run at step 001,
    // while the quotes are still in MURALIX.EXP. The directory is empty, so a plain remove is
    // enough.
    std::filesystem::remove(board.Dir("netmail"));
    board.Export({Quote("kept")});
    Outcome run = board.Run({"-IBBSOUT"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("ERROR:001 - Invalid"), std::string::npos) << run.out;
    EXPECT_EQ(board.Export().size(), 1u);
}

// ---- netmail numbering and header

TEST(IbbsNetmail, NumberFollowsTheHighestMessageOfAnyCase) {
    // A name counts if it is a number followed by .msg in any letter case, and the numbers are
    // compared as numbers. In the third case 3, 12 and 7 count and note.msg and 99.txt do not, so
    // the result is 12 + 2 = 14. In the last, 40.msg.bak is passed over and 8 + 2 gives 10.
    struct Case {
        std::vector<std::string> present;
        std::string first;
    } const cases[] = {
        {{}, "2.msg"},
        {{"1.MSG", "2.MSG", "3.MSG", "4.MSG", "5.MSG", "6.MSG", "7.MSG"}, "9.msg"},
        {{"3.msg", "12.MSG", "7.Msg", "note.msg", "99.txt"}, "14.msg"},
        // A wide listing would have cut these last names apart; they are read whole.
        {{"1.msg", "2.msg", "3.msg", "4.msg", "5.msg", "6.msg", "123456.msg"}, "123458.msg"},
        {{"40.msg.bak", "8.msg"}, "10.msg"},
    };
    for (const Case& c : cases) {
        Board board(77);
        // One byte is far less than a message header, so these files also show that a message too
        // short to read does not stop the run.
        for (const std::string& name : c.present) board.Write("netmail", name, "x");
        board.Export({Quote("q")});
        ASSERT_EQ(board.Run({"-IBBSOUT"}).status, 0);
        EXPECT_TRUE(board.Exists("netmail", c.first))
            << ::testing::PrintToString(board.List("netmail"));
        EXPECT_EQ(board.LogLines().back(),
                  kStamp + "Packet to Node 1:234/1, attached to " + c.first);
    }
}

TEST(IbbsNetmail, HeaderNumbersAndAttributes) {
    Board board(77);
    // Zone, net and node all differ from the board's own 1:234/77, so a destination number put
    // into an origin field would show.
    board.config.route_address = "2:250/510";
    board.config.attach_flag = 7;  // anything but 5 is off
    board.WriteConfig();
    board.Export({Quote("q")});
    ASSERT_EQ(board.Run({"-IBBSOUT"}, "2003-03-07 22:15:09").status, 0);
    std::string message = board.Read("netmail", "2.msg");
    EXPECT_EQ(message, ExpectedMessage(board.File("data", "MXL00077.TBI"), 2, 250, 510, 1, 234, 77,
                                       false, "2:250/510", "1:234/77", "07 Mar 03  22:15:09"));
    // Guards the fixed offsets below. The numbers start at 164 with the times-read word, which
    // puts the destination node at 166; the attributes are the twelfth word, at 164 + 11 * 2 =
    // 186. Node 510 is 1 * 256 + 254, so it needs both bytes, and the checks prove their order
    // without the help of ExpectedMessage.
    ASSERT_GE(message.size(), 190u);
    EXPECT_EQ(static_cast<unsigned char>(message[166]), 254);  // node 510
    EXPECT_EQ(static_cast<unsigned char>(message[167]), 1);
    EXPECT_EQ(static_cast<unsigned char>(message[186]), 0x91);
    EXPECT_EQ(static_cast<unsigned char>(message[187]), 0x01);
}

TEST(IbbsNetmail, ARouteAddressThatIsNoNodeStopsBeforeThePacket) {
    // The first route has the right form but a negative net, so the error names the number. The
    // others lack a part of zone:net/node, and the error quotes the whole setting.
    struct Case {
        std::string route;
        std::string named;
    } const cases[] = {
        {"1:-4/5", "-4"},
        {"garbage", "Route To Address \"garbage\" is not zone:net/node"},
        {"1:234", "Route To Address \"1:234\" is not zone:net/node"},
        {"234/5", "Route To Address \"234/5\" is not zone:net/node"},
    };
    for (const Case& c : cases) {
        Board board(77);
        board.config.route_address = c.route;
        board.WriteConfig();
        board.Export({Quote("q")});
        Outcome run = board.Run({"-IBBSOUT"});
        EXPECT_EQ(run.status, 1) << c.route;
        EXPECT_NE(run.out.find("ERROR:004 - Invalid Configuration Data, Run MXL-UTIL"),
                  std::string::npos)
            << c.route << run.out;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        EXPECT_TRUE(board.List("data").empty()) << c.route;
        EXPECT_TRUE(board.List("netmail").empty()) << c.route;
        // The log must not claim a packet that was never made, so no line may speak of one.
        for (const std::string& line : board.LogLines())
            EXPECT_EQ(line.find("Packet to Node"), std::string::npos) << c.route << ": " << line;
        // The quote waits for the next run, once the route is set right.
        board.config.route_address = "1:234/1";
        board.WriteConfig();
        // Nothing is exported again before this run, so the quote in the packet can only be the
        // one kept from the failed run.
        ASSERT_EQ(board.Run({"-IBBSOUT"}).status, 0) << c.route;
        EXPECT_EQ(Texts(Records<QuoteRecord>(board.Read("data", "MXL00077.TBI"))),
                  std::vector<std::string>{"q"})
            << c.route;
    }
}

// ---- inbound

TEST(IbbsInbound, NoPacketsLeaveNothingBehind) {
    // An empty node list packet and a one-byte quote packet hold no record. They are cleared away,
    // but must not cause a wall, a lockout list or a node list to be created, and no totals are
    // logged for them.
    Board board(5);
    board.Write("inbound", "MXN00005.TBO", "");
    board.Write("inbound", "MXL00005.TBO", "x");
    ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
    EXPECT_TRUE(board.List("inbound").empty());
    EXPECT_FALSE(board.Exists("wall", "MURALIX.DAT"));
    EXPECT_FALSE(board.Exists("wall", "MURALIX.BUS"));
    EXPECT_FALSE(board.Exists("ibbs", "MXL-NODE.DAT"));
    EXPECT_EQ(
        board.LogLines(),
        (std::vector<std::string>{kCreated, "", kStamp + "Starting MURALIX IBBS in INBOUND Mode"}));
}

TEST(IbbsInbound, DuplicatesAreSkippedByTextInAnyCaseAndTrailingBlanks) {
    Board board(5);
    board.Wall({Quote("Hello World"), Quote("second  ")});
    // "HELLO WORLD" and "Second" match quotes on the wall, and "NEW ONE" matches one added earlier
    // from this same packet, so additions must be compared too. " second" is new because blanks in
    // front count. That makes 3 skipped and 3 added.
    std::vector<QuoteRecord> packet = {Quote("new one"), Quote("HELLO WORLD   "), Quote("Second"),
                                       Quote("new two"), Quote("NEW ONE"),        Quote(" second")};
    board.Write("inbound", "mxl00005.tbo", Bytes(packet));  // as a mailer may name it
    ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
    std::vector<QuoteRecord> wall = board.Wall();
    // Texts trims trailing blanks, so the wall's own "second  " appears here as "second".
    EXPECT_EQ(Texts(wall),
              (std::vector<std::string>{"Hello World", "second", "new one", "new two", " second"}));
    EXPECT_EQ(wall[2].Encode(), packet[0].Encode());  // whole and unchanged
    EXPECT_TRUE(board.List("inbound").empty());
    std::vector<std::string> log = board.LogLines();
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{kStamp + "Skipped 3 Duplicate Records",
                                        kStamp + "Added 3 Records to MURALIX.DAT"}));
}

TEST(IbbsInbound, AutoTwitSetsTheLocalUsersFlagEvenForADuplicate) {
    Board board(5);
    board.Wall({Quote("already here")});
    // Two accounts differ only in letter case. The lookup ignores case and trailing blanks, so
    // both would match "Some Caller  ", and the first one in the file is taken.
    board.Users({User("Jo Smith"), User("SOME CALLER"), User("Some Caller")});
    // The first quote is a duplicate and is not added, yet its twit flag must still take effect.
    // The last is flagged for a name without an account: it is added like any other and logs no
    // twit line. So 1 is skipped and 2 are added.
    board.Write("inbound", "MXL00005.TBO",
                Bytes(std::vector<QuoteRecord>{
                    Quote("already here", "Some Caller  ", 'Y', "Origin Board  "),
                    Quote("fine", "Jo Smith", 'N'), Quote("nobody", "No Account", 'Y')}));
    ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
    std::vector<UserRecord> users = board.Users();
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].twit_flag, 'N');
    EXPECT_EQ(users[1].twit_flag, 'Y');
    EXPECT_EQ(users[2].twit_flag, 'N');  // only the first of the name
    std::vector<std::string> log = board.LogLines();
    // The twit line shows the user and board names in capitals without their trailing blanks. It
    // comes before the totals, since the flag is handled while the quotes are being read.
    EXPECT_EQ(log, (std::vector<std::string>{kCreated, "",
                                             kStamp + "Starting MURALIX IBBS in INBOUND Mode",
                                             kStamp + "SOME CALLER Auto Twitted on ORIGIN BOARD",
                                             kStamp + "Skipped 1 Duplicate Records",
                                             kStamp + "Added 2 Records to MURALIX.DAT"}));
}

TEST(IbbsInbound, UnflaggedQuotesNeverTouchTheUserFile) {
    Board board(5);
    // The quote has the default twit flag 'N'. No PLAYER.DAT exists in this tree, so a run that
    // opened it for writing without need would leave one behind.
    board.Write("inbound", "MXL00005.TBO", Quote("plain").Encode());
    ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
    EXPECT_FALSE(board.Exists("wall", "PLAYER.DAT"));
    EXPECT_EQ(Texts(board.Wall()), std::vector<std::string>{"plain"});
}

TEST(IbbsInbound, NodeListPacketReplacesTheNodeList) {
    Board board(5);
    std::vector<NodeRecord> old;
    // The old list is much longer than the new one, 20 records against 1. Writing over the file
    // without cutting it would leave 19 old nodes behind the new record.
    for (int i = 1; i <= 20; ++i) old.push_back(Node(1, 234, i));
    board.NodeList(old);
    board.Write("inbound", "MXN00005.TBO", Node(1, 234, 9, "Only One").Encode());
    ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
    EXPECT_EQ(board.Read("ibbs", "MXL-NODE.DAT"), Node(1, 234, 9, "Only One").Encode());
    EXPECT_FALSE(board.Exists("inbound", "MXN00005.TBO"));
}

TEST(IbbsInbound, EmptyNodeListPacketLeavesTheListAlone) {
    Board board(5);
    board.NodeList({Node(1, 234, 1), Node(1, 234, 5)});
    board.Write("inbound", "MXN00005.TBO", "");
    ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
    // Two node records of 41 bytes make 82, so the list is as long as before. An empty packet must
    // not wipe it out, but is still removed.
    EXPECT_EQ(board.Read("ibbs", "MXL-NODE.DAT").size(), 82u);
    EXPECT_FALSE(board.Exists("inbound", "MXN00005.TBO"));
}

TEST(IbbsInbound, LockoutNamesAreAppendedOnceAndThePacketRemoved) {
    Board board(5);
    // The last line has no line end. A "\r\n" has to be put in before the new name, or the two
    // would run together as one name.
    board.Write("wall", "MURALIX.BUS", "Listed Already\r\nNo Line End");
    board.Write("inbound", "MXB00005.TBO",
                LockoutRecord{"Listed Already"}.Encode() + LockoutRecord{"New Name"}.Encode());
    ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
    EXPECT_EQ(board.Read("wall", "MURALIX.BUS"), "Listed Already\r\nNo Line End\r\nNew Name\r\n");
    EXPECT_FALSE(board.Exists("inbound", "MXB00005.TBO"));
    // The packet is gone by now, so a second run has nothing to add and must leave the list as it
    // is.
    ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
    EXPECT_EQ(board.Read("wall", "MURALIX.BUS"), "Listed Already\r\nNo Line End\r\nNew Name\r\n");
}

TEST(IbbsInbound, OneByteLockoutPacketIsProcessedAndNothingAppended) {
    Board board(5);
    // One byte is less than a lockout record, so no name comes out of it, but the packet must not
    // stay to be looked at again.
    board.Write("inbound", "MXB00005.TBO", "x");
    ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
    EXPECT_EQ(board.Read("wall", "MURALIX.BUS"), "");
    EXPECT_FALSE(board.Exists("inbound", "MXB00005.TBO"));
}

TEST(IbbsInbound, AllThreePacketsInOneRun) {
    Board board(5);
    // One packet of each kind, each with a single record, shows that handling one kind does not
    // end the run before the others are done.
    board.Write("inbound", "MXN00005.TBO", Bytes(std::vector<NodeRecord>{Node(1, 234, 1)}));
    board.Write("inbound", "MXL00005.TBO", Quote("from afar").Encode());
    board.Write("inbound", "MXB00005.TBO", LockoutRecord{"Pest"}.Encode());
    Outcome run = board.Run({"-IBBSIN"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(board.List("inbound").empty());
    EXPECT_EQ(board.Read("ibbs", "MXL-NODE.DAT").size(), 41u);
    EXPECT_EQ(Texts(board.Wall()), std::vector<std::string>{"from afar"});
    EXPECT_EQ(board.Read("wall", "MURALIX.BUS"), "Pest\r\n");
}

// A mailer that receives a name again before the first was merged stores the later one
// as "NAME.1", "NAME.2" (binkd): every arrival is merged, oldest first, and removed.
TEST(IbbsInbound, LaterArrivalsOfTheSameNameAreMergedToo) {
    Board board(5);
    // The files are written out of order on purpose: the wall must follow the number at the end of
    // the name, with the bare name first. "FIRST" in the .1 file is skipped only if the bare
    // packet was merged before it.
    board.Write("inbound", "MXL00005.TBO", Quote("first").Encode());
    board.Write("inbound", "MXL00005.TBO.2", Quote("third").Encode());
    board.Write("inbound", "MXL00005.TBO.1",
                Bytes(std::vector<QuoteRecord>{Quote("FIRST"), Quote("second")}));
    board.Write("inbound", "MXN00005.TBO", Bytes(std::vector<NodeRecord>{Node(1, 234, 1)}));
    board.Write("inbound", "MXN00005.TBO.1",
                Bytes(std::vector<NodeRecord>{Node(1, 234, 1), Node(1, 234, 5)}));
    board.Write("inbound", "MXB00005.TBO", LockoutRecord{"Pest"}.Encode());
    board.Write("inbound", "MXB00005.TBO.1", LockoutRecord{"Other Pest"}.Encode());
    board.Write("inbound", "MXL00005.TBO.old", Quote("not a later arrival").Encode());
    Outcome run = board.Run({"-IBBSIN"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Texts(board.Wall()), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(board.Read("ibbs", "MXL-NODE.DAT").size(), 82u);  // the newest list
    EXPECT_EQ(board.Read("wall", "MURALIX.BUS"), "Pest\r\nOther Pest\r\n");
    // An ending that is not a number does not mark a later arrival, so the .old file is neither
    // merged nor removed.
    EXPECT_EQ(board.List("inbound"), std::vector<std::string>{"MXL00005.TBO.old"});
    const std::vector<std::string> log = board.LogLines();
    // Totals are logged for each arrival by itself: the .1 file skips one quote, the other two
    // skip none.
    EXPECT_EQ(std::count(log.begin(), log.end(), kStamp + "Skipped 1 Duplicate Records"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), kStamp + "Skipped 0 Duplicate Records"), 2);
}

// ---- co-ordinator

TEST(IbbsCoordinator, InboundMergesThePacketsOfTheNodeList) {
    Board hub(1, true);
    // The node list decides which packets are read. Boards 2 and 3 have one waiting; board 4 has
    // none, which is no error and logs nothing. Number 9 is not listed and 1 is the hub itself, so
    // those two files must stay in the inbound directory.
    hub.NodeList({Node(1, 234, 1), Node(1, 234, 2), Node(1, 234, 3), Node(1, 234, 4)});
    hub.Wall({Quote("on the wall")});
    hub.Users({User("Bad Mouth")});
    hub.Write("inbound", "MXL00003.TBI",
              Bytes(std::vector<QuoteRecord>{Quote("a"), Quote("ON THE WALL"),
                                             Quote("b", "Bad Mouth", 'Y'), Quote("c")}));
    hub.Write("inbound", "MXL00002.TBI", Quote("from two").Encode());
    hub.Write("inbound", "MXL00009.TBI", Quote("not a member").Encode());
    hub.Write("inbound", "MXL00001.TBI", Quote("own").Encode());
    Outcome run = hub.Run({"-IBBSIN"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Texts(hub.Wall()),
              (std::vector<std::string>{"on the wall", "from two", "a", "b", "c"}));
    // The quotes added to the wall are also queued for the other boards. The duplicate "ON THE
    // WALL" is left out of the queue as well, or it would travel round again.
    EXPECT_EQ(Texts(hub.Export()), (std::vector<std::string>{"from two", "a", "b", "c"}));
    EXPECT_EQ(hub.Users()[0].twit_flag, 'Y');
    EXPECT_EQ(hub.List("inbound"), (std::vector<std::string>{"MXL00001.TBI", "MXL00009.TBI"}));
    // Unlike a plain board, the co-ordinator logs no count of skipped duplicates, although one was
    // skipped in board 3's packet.
    EXPECT_EQ(hub.LogLines(),
              (std::vector<std::string>{
                  kCreated, "", kStamp + "Starting MURALIX IBBS in CO-ORDINATOR INBOUND Mode",
                  kStamp + "Added 1 Records to MURALIX.DAT",
                  kStamp + "BAD MOUTH Auto Twitted on FAR AWAY BBS",
                  kStamp + "Added 3 Records to MURALIX.DAT"}));
}

TEST(IbbsCoordinator, InboundMergesLaterArrivalsOfABoardsPacket) {
    Board hub(1, true);
    hub.NodeList({Node(1, 234, 1), Node(1, 234, 2)});
    // The numbered ending works for packets to the hub as it does for those to a board, and the
    // queue keeps the order of arrival too.
    hub.Write("inbound", "MXL00002.TBI", Quote("sent first").Encode());
    hub.Write("inbound", "MXL00002.TBI.1", Quote("sent next").Encode());
    Outcome run = hub.Run({"-IBBSIN"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Texts(hub.Wall()), (std::vector<std::string>{"sent first", "sent next"}));
    EXPECT_EQ(Texts(hub.Export()), (std::vector<std::string>{"sent first", "sent next"}));
    EXPECT_TRUE(hub.List("inbound").empty());
}

TEST(IbbsCoordinator, OutboundSendsTheWholeQueueToEveryOtherBoard) {
    Board hub(1, true);
    // The hub stands second in its own list, so it has to be skipped by its number and not by its
    // place. Node 4 lies in another zone and net; the packet name holds just the node, while the
    // message must carry the full 2:250/4.
    hub.NodeList({Node(1, 234, 2), Node(1, 234, 1), Node(1, 234, 3), Node(2, 250, 4)});
    std::vector<QuoteRecord> queue;
    for (int i = 1; i <= 10; ++i) queue.push_back(Quote("quote " + std::to_string(i)));
    hub.Export(queue);
    // A failed run's longer collection file must not add its surplus.
    std::vector<QuoteRecord> stale(12, Quote("stale"));
    hub.Write("ibbs", "MXL-IBBS.TMP", Bytes(stale));
    Outcome run = hub.Run({"-IBBSOUT"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"MXL00002.TBO", "MXL00003.TBO", "MXL00004.TBO"}) {
        EXPECT_EQ(hub.Read("data", name), Bytes(queue)) << name;
    }
    EXPECT_EQ(hub.List("data").size(), 3u);
    // The first message takes the highest number plus 2, here 0 + 2, and the next ones in the run
    // follow one by one.
    EXPECT_EQ(hub.List("netmail"), (std::vector<std::string>{"2.msg", "3.msg", "4.msg"}));
    EXPECT_EQ(hub.Read("netmail", "4.msg"),
              ExpectedMessage(hub.File("data", "MXL00004.TBO"), 2, 250, 4, 1, 234, 1, false,
                              "2:250/4", "1:234/1"));
    EXPECT_FALSE(hub.Exists("wall", "MURALIX.EXP"));
    EXPECT_FALSE(hub.Exists("ibbs", "MXL-IBBS.TMP"));
    EXPECT_EQ(hub.LogLines(),
              (std::vector<std::string>{kCreated, "",
                                        kStamp + "Starting XL_IBBS in CO-ORDINATOR OUTBOUND Mode",
                                        kStamp + "Records in MURALIX.EXP: 10",
                                        kStamp + "Packet to Node 1:234/2, attached to 2.msg",
                                        kStamp + "Packet to Node 1:234/3, attached to 3.msg",
                                        kStamp + "Packet to Node 2:250/4, attached to 4.msg"}));
}

TEST(IbbsCoordinator, OutboundStoppedPartWayGoesOnWithTheBoardsLeft) {
    Board hub(1, true);
    // Node 2 listed twice still gets the queue once.
    hub.NodeList(
        {Node(1, 234, 2), Node(1, 234, 1), Node(1, 234, 3), Node(1, 234, 2), Node(1, 234, 4)});
    const std::vector<QuoteRecord> queue = {Quote("one"), Quote("two")};
    hub.Export(queue);
    // Node 3's packet cannot be written: the run stops after node 2's.
    ::mkdir(hub.File("data", "MXL00003.TBO").c_str(), 0755);
    Outcome stopped = hub.Run({"-IBBSOUT"});
    EXPECT_EQ(stopped.status, 1);
    EXPECT_NE(stopped.out.find("ERROR:001 - Invalid"), std::string::npos) << stopped.out;
    EXPECT_NE(stopped.err.find("MXL00003.TBO"), std::string::npos) << stopped.err;
    // Work done before the stop has to stand: node 2 keeps its full packet and the message that
    // announces it.
    EXPECT_EQ(hub.Read("data", "MXL00002.TBO"), Bytes(queue));
    EXPECT_EQ(hub.List("netmail"), std::vector<std::string>{"2.msg"});

    std::filesystem::remove(hub.File("data", "MXL00003.TBO"));
    // The quotes "one" and "two" must now come from what the stopped run left behind. Boards 3 and
    // 4 need them ahead of "three", while node 2 must not get them a second time.
    hub.Export({Quote("three")});  // a caller posted before the next run
    Outcome next = hub.Run({"-IBBSOUT"});
    ASSERT_EQ(next.status, 0) << next.err;
    // Node 2's packet still waits with the first queue: it gets only the new quote.
    EXPECT_EQ(Texts(Records<QuoteRecord>(hub.Read("data", "MXL00002.TBO"))),
              (std::vector<std::string>{"one", "two", "three"}));
    for (const char* name : {"MXL00003.TBO", "MXL00004.TBO"}) {
        EXPECT_EQ(Texts(Records<QuoteRecord>(hub.Read("data", name))),
                  (std::vector<std::string>{"one", "two", "three"}))
            << name;
    }
    // Once all boards are served, the queue, the collection and the journal must be gone, or the
    // next run would take up this job again.
    EXPECT_FALSE(hub.Exists("wall", "MURALIX.EXP"));
    EXPECT_FALSE(hub.Exists("ibbs", "MXL-IBBS.TMP"));
    EXPECT_FALSE(hub.Exists("ibbs", "MXL-IBBS.JNL"));
}

TEST(IbbsCoordinator, OutboundWithAnEmptyQueueSendsAndDeletesNothing) {
    Board hub(1, true);
    hub.NodeList({Node(1, 234, 1), Node(1, 234, 2)});
    ASSERT_EQ(hub.Run({"-IBBSOUT"}).status, 0);
    // With no quotes the queue file stays, and the run ends after logging the count, although
    // board 2 is there to receive a packet.
    EXPECT_TRUE(hub.Exists("wall", "MURALIX.EXP"));
    EXPECT_TRUE(hub.List("data").empty());
    EXPECT_EQ(hub.LogLines().back(), kStamp + "Records in MURALIX.EXP: 0");
}

TEST(IbbsCoordinator, OutboundWithOnlyItsOwnNodeDropsTheQueue) {
    Board hub(1, true);
    hub.NodeList({Node(1, 234, 1)});
    // Here there are quotes but no other board. The queue is removed all the same, in contrast to
    // the empty queue above, and no packet or message is made for the hub itself.
    hub.Export({Quote("nowhere to go")});
    ASSERT_EQ(hub.Run({"-IBBSOUT"}).status, 0);
    EXPECT_FALSE(hub.Exists("wall", "MURALIX.EXP"));
    EXPECT_TRUE(hub.List("data").empty());
    EXPECT_TRUE(hub.List("netmail").empty());
}

TEST(IbbsCoordinator, LockoutListGoesToEveryOtherBoard) {
    Board hub(1, true);
    hub.NodeList({Node(1, 234, 1), Node(1, 234, 2), Node(1, 234, 3)});
    // Four lines, each with its own rule: a plain name, one whose trailing blanks are cut, one of
    // 40 letters that is cut to the 35 of the record, and a last one that counts without a line
    // end. Four records of 35 bytes give the 140 checked below.
    hub.Write("wall", "MURALIX.BUS",
              "First Pest\r\nSecond Pest   \r\n" + std::string(40, 'L') + "\r\nLast");
    // The leftover is 350 bytes, longer than the new list of 140, so stale bytes would show at the
    // end of the packets if the file were not emptied first.
    hub.Write("ibbs", "MXL-LOCK.TMP", std::string(10 * 35, 'S'));  // left by a failed run
    Outcome run = hub.Run({"-LOCKOUT"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string expected =
        LockoutRecord{"First Pest"}.Encode() + LockoutRecord{"Second Pest"}.Encode() +
        LockoutRecord{std::string(35, 'L')}.Encode() + LockoutRecord{"Last"}.Encode();
    EXPECT_EQ(hub.Read("data", "MXB00002.TBO"), expected);
    EXPECT_EQ(hub.Read("data", "MXB00003.TBO"), expected);
    EXPECT_EQ(expected.size(), 140u);
    EXPECT_EQ(hub.List("netmail"), (std::vector<std::string>{"2.msg", "3.msg"}));
    EXPECT_FALSE(hub.Exists("ibbs", "MXL-LOCK.TMP"));
    EXPECT_EQ(hub.LogLines(),
              (std::vector<std::string>{kCreated, "",
                                        kStamp + "Starting XL_IBBS in LOCKOUT OUTBOUND Mode",
                                        kStamp + "Packet to Node 1:234/2, attached to 2.msg",
                                        kStamp + "Packet to Node 1:234/3, attached to 3.msg"}));
    // Run again: the packets are replaced, not extended.
    ASSERT_EQ(hub.Run({"-LOCKOUT"}).status, 0);
    // The messages of the first run are still in the netmail directory, unsent. A quote packet
    // would grow in that state; a lockout packet holds the whole list, so adding to it would only
    // repeat the names.
    EXPECT_EQ(hub.Read("data", "MXB00002.TBO"), expected);
}

TEST(IbbsCoordinator, EmptyLockoutListSendsEmptyPackets) {
    Board hub(1, true);
    hub.NodeList({Node(1, 234, 1), Node(1, 234, 2)});
    // A list that exists but is empty is a valid list: the packet and its message go out just the
    // same, whereas an empty quote queue sends nothing.
    hub.Write("wall", "MURALIX.BUS", "");
    ASSERT_EQ(hub.Run({"-LOCKOUT"}).status, 0);
    EXPECT_TRUE(hub.Exists("data", "MXB00002.TBO"));
    EXPECT_EQ(hub.Read("data", "MXB00002.TBO"), "");
    EXPECT_EQ(hub.List("netmail"), std::vector<std::string>{"2.msg"});
}

TEST(IbbsCoordinator, MissingLockoutListFails) {
    Board hub(1, true);
    hub.NodeList({Node(1, 234, 1), Node(1, 234, 2)});
    // No MURALIX.BUS was written. A missing list is an error, not an empty one, and standard error
    // has to name the file.
    Outcome run = hub.Run({"-LOCKOUT"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("ERROR:001 - Invalid Configuration Data, Run MXL-UTIL"),
              std::string::npos);
    EXPECT_NE(run.err.find("MURALIX.BUS"), std::string::npos) << run.err;
}

TEST(IbbsCoordinator, NodeListGoesToEveryOtherBoard) {
    Board hub(1, true);
    std::vector<NodeRecord> nodes = {Node(1, 234, 1, "Hub"), Node(1, 234, 2, "Two"),
                                     Node(1, 234, 3, "Three")};
    hub.NodeList(nodes);
    // The leftover holds six records of 41 bytes, 246 in all, against the new list's three, which
    // are 123. As with the lockout list, none of the surplus may reach the packets.
    hub.Write("ibbs", "MXL-NODE.TMP", std::string(41 * 6, 'S'));
    ASSERT_EQ(hub.Run({"-NODELIST"}).status, 0);
    // The list goes out whole, with the hub and the receiving board itself still in it, since an
    // inbound run replaces the receiver's node list by the packet.
    EXPECT_EQ(hub.Read("data", "MXN00002.TBO"), Bytes(nodes));
    EXPECT_EQ(hub.Read("data", "MXN00003.TBO").size(), 123u);
    EXPECT_EQ(hub.List("netmail"), (std::vector<std::string>{"2.msg", "3.msg"}));
    EXPECT_FALSE(hub.Exists("ibbs", "MXL-NODE.TMP"));
    // Index 2, because a new log begins with the creation line and an empty line.
    EXPECT_EQ(hub.LogLines()[2], kStamp + "Starting XL_IBBS in NODELIST OUTBOUND Mode");
}

TEST(IbbsCoordinator, NegativeNodeInTheListStopsTheJob) {
    Board hub(1, true);
    // The bad node comes after a good one, so meeting it late in the list still has to end the job
    // with an error. The code is 001 here, while a negative node of the board's own gives 004.
    hub.NodeList({Node(1, 234, 2), Node(1, 234, -7)});
    hub.Export({Quote("q")});
    Outcome run = hub.Run({"-IBBSOUT"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("ERROR:001 - "), std::string::npos);
    EXPECT_NE(run.err.find("-7"), std::string::npos) << run.err;
    EXPECT_TRUE(hub.Exists("wall", "MURALIX.EXP"));  // the queue waits for the next run
}

}  // namespace
}  // namespace mx::ibbs::test
