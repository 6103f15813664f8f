// What lands in the inbound directory, as a board meets it: packets a mailer is still
// writing, entries that are not plain files, remote texts meant to forge the log, the
// same lockout list again and again, a wall that ends in a torn record, a huge packet.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "tests/ibbs/board.hpp"

namespace mx::ibbs::test {
namespace {

std::vector<QuoteRecord> Numbered(const std::string& prefix, int count) {
    std::vector<QuoteRecord> quotes;
    for (int i = 1; i <= count; ++i) quotes.push_back(Quote(prefix + " " + std::to_string(i)));
    return quotes;
}

std::map<std::string, int> Counts(const std::vector<QuoteRecord>& quotes) {
    std::map<std::string, int> counts;
    for (const std::string& text : Texts(quotes)) ++counts[text];
    return counts;
}

std::map<std::string, int> OnceEach(const std::vector<QuoteRecord>& quotes) {
    std::map<std::string, int> counts;
    for (const std::string& text : Texts(quotes)) counts[text] = 1;
    return counts;
}

// Writes the records into path in place, 64 at a time with a pause after each piece,
// as a mailer or an unpacker does that does not rename its file into place.
void WriteSlowly(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::size_t piece = 64 * QuoteRecord::kSize;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        ASSERT_EQ(::write(fd, bytes.data() + at, n), static_cast<ssize_t>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(fd);
}

// The job runs while the packet is being written; whatever it leaves, the next run
// takes. Every quote ends on the wall once (and on the co-ordinator once in its queue).
TEST(ReceivedPackets, APacketStillBeingWrittenIsNeverMergedPartWayAndDeleted) {
    struct Case {
        bool coordinator;
        const char* packet;
    } const cases[] = {{false, "MXL00005.TBO"}, {true, "MXL00002.TBI"}};
    for (const Case& c : cases) {
        Board board(c.coordinator ? 1 : 5, c.coordinator);
        board.NodeList({Node(1, 234, 1), Node(1, 234, 2)});
        const std::vector<QuoteRecord> quotes = Numbered("Quote", 20000);
        std::thread writer(WriteSlowly, board.File("inbound", c.packet), Bytes(quotes));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const Outcome during = board.Run({"-IBBSIN"});
        writer.join();
        EXPECT_EQ(during.status, 0) << during.err;
        const Outcome after = board.Run({"-IBBSIN"});
        EXPECT_EQ(after.status, 0) << after.err;
        EXPECT_EQ(Counts(board.Wall()), OnceEach(quotes)) << c.packet;
        if (c.coordinator) {
            EXPECT_EQ(Counts(board.Export()), OnceEach(quotes)) << c.packet;
        }
        EXPECT_FALSE(board.Exists("inbound", c.packet));
    }
}

// A packet that keeps changing past the settle limit stays where it is, named in the log.
TEST(ReceivedPackets, APacketThatNeverSettlesIsLeftAndLogged) {
    Board board(5);
    const std::string path = board.File("inbound", "MXL00005.TBO");
    board.Write("inbound", "MXL00005.TBO", Quote("first").Encode());
    bool stop = false;
    std::thread writer([&] {
        for (int i = 0; !stop && i < 2000; ++i) {
            ::chmod(path.c_str(), i % 2 == 0 ? 0600 : 0644);  // changes the status time only
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const Outcome run = board.Run({"-IBBSIN"});
    stop = true;
    writer.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(board.Exists("inbound", "MXL00005.TBO"));
    EXPECT_TRUE(board.Wall().empty());
    bool logged = false;
    for (const std::string& line : board.LogLines()) {
        logged = logged || (line.find(path) != std::string::npos &&
                            line.find("still being written") != std::string::npos);
    }
    EXPECT_TRUE(logged);
}

// A packet a mailer has just renamed into place is merged in the same run.
TEST(ReceivedPackets, APacketJustRenamedIntoPlaceIsMergedAtOnce) {
    Board board(5);
    board.Write("inbound", "incoming.tmp", Bytes(Numbered("Fresh", 3)));
    ASSERT_EQ(::rename(board.File("inbound", "incoming.tmp").c_str(),
                       board.File("inbound", "MXL00005.TBO").c_str()),
              0);
    ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
    EXPECT_EQ(Texts(board.Wall()), Texts(Numbered("Fresh", 3)));
    EXPECT_FALSE(board.Exists("inbound", "MXL00005.TBO"));
}

// Links and what is not a plain file of its own are never read nor installed: each is named in the
// log and on stderr, left where it is, the run ends with a failure status, and the
// packets behind it are still merged.
TEST(ReceivedPackets, LinksAndNonFilesAreSkippedAndTheOtherPacketsMerged) {
    enum class Kind { kLink, kDirectory, kFifo, kHardLink };
    struct Case {
        bool coordinator;
        const char* name;
        Kind kind;
    } const cases[] = {
        {false, "MXL00005.TBO", Kind::kLink},      {false, "MXN00005.TBO", Kind::kLink},
        {false, "MXB00005.TBO", Kind::kLink},      {false, "MXL00005.TBO", Kind::kDirectory},
        {false, "MXN00005.TBO", Kind::kDirectory}, {false, "MXL00005.TBO", Kind::kFifo},
        {false, "MXN00005.TBO", Kind::kFifo},      {true, "MXL00002.TBI", Kind::kLink},
        {true, "MXL00002.TBI", Kind::kFifo},       {false, "MXL00005.TBO", Kind::kHardLink},
        {true, "MXL00002.TBI", Kind::kHardLink},   {false, "MXR00005.TBO", Kind::kLink},
        {true, "MXR00002.TBI", Kind::kLink},       {true, "MXR00002.TBI", Kind::kHardLink},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.name) + " kind " +
                                  std::to_string(static_cast<int>(c.kind)) +
                                  (c.coordinator ? " on the co-ordinator" : "");
        Board board(c.coordinator ? 1 : 5, c.coordinator);
        const std::vector<NodeRecord> nodes = {Node(1, 234, 1), Node(1, 234, 2), Node(1, 234, 3)};
        board.NodeList(nodes);
        // What a link would bring in: quotes, names, a node list, removals a board may make
        // (posted at its name in the node list), all from elsewhere.
        board.Write(
            "logs", "elsewhere",
            Bytes(std::vector<QuoteRecord>{Quote("secret one", "Jo Smith", 'N', "A Board"),
                                           Quote("secret two", "Jo Smith", 'N', "A Board")}));
        const std::string target = board.File("logs", "elsewhere");
        const std::string entry = board.File("inbound", c.name);
        switch (c.kind) {
            case Kind::kLink:
                ASSERT_EQ(::symlink(target.c_str(), entry.c_str()), 0);
                break;
            case Kind::kDirectory:
                ASSERT_EQ(::mkdir(entry.c_str(), 0755), 0);
                break;
            case Kind::kFifo:
                ASSERT_EQ(::mkfifo(entry.c_str(), 0644), 0);
                break;
            case Kind::kHardLink:
                ASSERT_EQ(::link(target.c_str(), entry.c_str()), 0);
                break;
        }
        // A good packet behind the bad entry.
        const char* good = c.coordinator ? "MXL00003.TBI" : "MXB00005.TBO";
        if (std::string(good) != c.name) {
            board.Write("inbound", good,
                        c.coordinator ? Quote("from board three").Encode()
                                      : LockoutRecord{"Pest"}.Encode());
        }
        const Outcome run = board.Run({"-IBBSIN"});
        EXPECT_EQ(run.status, 1) << label;
        EXPECT_NE(run.err.find(entry), std::string::npos) << label << ": " << run.err;
        bool logged = false;
        for (const std::string& line : board.LogLines()) {
            logged = logged || line.find(entry) != std::string::npos;
        }
        EXPECT_TRUE(logged) << label;
        struct stat st {};
        ASSERT_EQ(::lstat(entry.c_str(), &st), 0) << label << " was removed";
        EXPECT_EQ(c.kind == Kind::kLink, S_ISLNK(st.st_mode)) << label;
        EXPECT_EQ(board.Read("ibbs", "MXL-NODE.DAT"), Bytes(nodes)) << label;
        struct stat node_list {};
        ASSERT_EQ(::lstat(board.File("ibbs", "MXL-NODE.DAT").c_str(), &node_list), 0);
        EXPECT_TRUE(S_ISREG(node_list.st_mode)) << label;
        for (const std::string& text : Texts(board.Wall())) {
            EXPECT_EQ(text.find("secret"), std::string::npos) << label;
        }
        EXPECT_FALSE(board.Exists("wall", "MURALIX.RMK")) << label << ": removals were taken";
        if (c.coordinator) {
            EXPECT_EQ(Texts(board.Wall()), std::vector<std::string>{"from board three"}) << label;
        } else if (std::string(c.name) != good) {
            EXPECT_EQ(board.Read("wall", "MURALIX.BUS"), "Pest\r\n") << label;
        }
        EXPECT_EQ(board.Read("logs", "elsewhere"),
                  Bytes(std::vector<QuoteRecord>{Quote("secret one", "Jo Smith", 'N', "A Board"),
                                                 Quote("secret two", "Jo Smith", 'N', "A Board")}));
    }
}

// A board name from another board holding line ends, ESC, BEL and 255 reaches the log
// inert: the forged line is no line of its own, and no control byte is in the file.
TEST(ReceivedPackets, RemoteTextCannotForgeTheLog) {
    Board board(5);
    board.Users({User("Some Caller")});
    // It fits the 34 characters of the field.
    const std::string forged = "Evil\r\n>Forged line\x1b[2J\x07\xff";
    QuoteRecord q = Quote("twitted line", "Some Caller", 'Y', forged);
    board.Write("inbound", "MXL00005.TBO", q.Encode());
    ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
    const std::string log = board.Read("logs", "MXL-IBBS.LOG");
    int forged_lines = 0;
    for (const std::string& line : CrLfLines(log)) {
        for (unsigned char byte : line) {
            EXPECT_TRUE(byte >= 32 && byte != 127 && byte != 255)
                << "byte " << static_cast<int>(byte) << " in " << line;
        }
        if (line.find("FORGED LINE") != std::string::npos) {
            ++forged_lines;
            EXPECT_NE(line.find("SOME CALLER Auto Twitted on EVIL"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(forged_lines, 1);
}

// The co-ordinator sends its whole list every week: a board appends only the names it
// does not hold yet (as the door compares a caller with the list), and a blank or
// all-NUL record adds nothing.
TEST(ReceivedPackets, TheSameLockoutListReceivedAgainAddsNothing) {
    Board board(5);
    board.Write("wall", "MURALIX.BUS", "pest  \r\n");
    const std::string packet = LockoutRecord{"Pest"}.Encode() + LockoutRecord{""}.Encode() +
                               std::string(LockoutRecord::kSize, '\0') +
                               LockoutRecord{"Bad Guy"}.Encode() +
                               LockoutRecord{"BAD GUY"}.Encode() + LockoutRecord{"Worse"}.Encode();
    for (int week = 1; week <= 3; ++week) {
        board.Write("inbound", "MXB00005.TBO", packet);
        ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
        EXPECT_EQ(board.Read("wall", "MURALIX.BUS"), "pest  \r\nBad Guy\r\nWorse\r\n")
            << "week " << week;
    }
}

// A kill in the middle of a write left part of a record at the end of the wall (and, on
// the co-ordinator, of its queue): the part goes, the whole record from the packet
// takes its place, and no record of NUL author and date stays.
TEST(ReceivedPackets, AWallEndingInATornRecordTakesTheWholeOne) {
    for (bool coordinator : {false, true}) {
        Board board(coordinator ? 1 : 5, coordinator);
        board.NodeList({Node(1, 234, 1), Node(1, 234, 2)});
        const std::vector<QuoteRecord> quotes = {Quote("kept one"), Quote("torn one"),
                                                 Quote("after it")};
        const std::string torn = quotes[1].Encode().substr(0, 100);
        board.Write("wall", "MURALIX.DAT", quotes[0].Encode() + torn);
        if (coordinator) board.Write("wall", "MURALIX.EXP", quotes[0].Encode() + torn);
        board.Write("inbound", coordinator ? "MXL00002.TBI" : "MXL00005.TBO", Bytes(quotes));
        ASSERT_EQ(board.Run({"-IBBSIN"}).status, 0);
        EXPECT_EQ(board.Read("wall", "MURALIX.DAT"), Bytes(quotes)) << coordinator;
        if (coordinator) {
            EXPECT_EQ(board.Read("wall", "MURALIX.EXP"), Bytes(quotes));
        }
    }
}

// A packet far larger than the memory the job may take: read in pieces, it is merged
// whole (its 2,000 texts repeat, so the wall stays small).
TEST(ReceivedPackets, AHugePacketIsMergedInBoundedMemory) {
    Board board(5);
    constexpr int kRecords = 600000, kTexts = 2000;
    std::string packet;
    packet.reserve(static_cast<std::size_t>(kRecords) * QuoteRecord::kSize);
    std::vector<std::string> records;
    for (int i = 0; i < kTexts; ++i) records.push_back(Quote("Text " + std::to_string(i)).Encode());
    for (int i = 0; i < kRecords; ++i) packet += records[static_cast<std::size_t>(i % kTexts)];
    board.Write("inbound", "MXL00005.TBO", packet);
    packet = std::string();
    // 86 MB of packet in 64 MB of address space, the program's own code and libraries
    // included.
    const Outcome run = board.Run({"-IBBSIN"}, "1999-12-24 03:15:00", rlim_t{64} << 20);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(board.Wall().size(), static_cast<std::size_t>(kTexts));
    EXPECT_FALSE(board.Exists("inbound", "MXL00005.TBO"));
}

}  // namespace
}  // namespace mx::ibbs::test
