// The node-list compiler: list pairs become node records; unusable entries are skipped
// and counted.
#include "setup/nodelist_compiler.hpp"

#include <sys/stat.h>

#include "common/text.hpp"
#include "tests/setup/tool_fixture.hpp"

namespace mx::setup {
namespace {

using test::Records;

// A decoded record reduced to the fields these tests compare. In nodes read back, the name keeps
// the padding it has in the file.
struct Node {
    int zone, net, node;
    std::string name;
};

class NodelistCompiler : public test::ToolFixture {
  protected:
    void SetUp() override { WriteConfig(); }
    // The single blank answers the pause at the end of the compiler, so true means that it ran
    // through and returned.
    bool Compile() { return Run(" ", RunNodelistCompiler); }
    std::vector<Node> Compiled() const {
        std::vector<Node> nodes;
        for (const NodeRecord& r : Records<NodeRecord>(dir_.Read("MXL-NODE.DAT"))) {
            nodes.push_back({r.zone, r.net, r.node, r.bbs_name});
        }
        return nodes;
    }
    void ExpectNodes(const std::vector<Node>& expected) const {
        const std::vector<Node> nodes = Compiled();
        // The size is asserted so that a wrong count leaves this function before the loop indexes
        // past the shorter list. The calling test still goes on after that.
        ASSERT_EQ(nodes.size(), expected.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i].zone, expected[i].zone) << "record " << i + 1;
            EXPECT_EQ(nodes[i].net, expected[i].net) << "record " << i + 1;
            EXPECT_EQ(nodes[i].node, expected[i].node) << "record " << i + 1;
            // The expected name is padded to the 35 characters of the field, so tests can give
            // names without their padding.
            EXPECT_EQ(nodes[i].name, FixedField(expected[i].name, 35)) << "record " << i + 1;
        }
    }
};

TEST_F(NodelistCompiler, ThreePairsMakeThreeRecordsAndTheScreenSaysSo) {
    dir_.Write("MXL-NODE.LST",
               "1:234/56\r\nFirst BBS\r\n2:250/160.1\r\nSecond, The BBS\r\n3:1/2\r\n  Third  \r\n");
    EXPECT_TRUE(Compile());
    // Three records of 41 bytes each.
    EXPECT_EQ(dir_.Read("MXL-NODE.DAT").size(), 123u);
    // The point in 2:250/160.1 is dropped and node 160 is kept. The third name loses its trailing
    // blanks but keeps the two leading ones.
    ExpectNodes(
        {{1, 234, 56, "First BBS"}, {2, 250, 160, "Second, The BBS"}, {3, 1, 2, "  Third"}});

    ExpectText(2, 1, "Compiling Nodelist.... Please Wait", 10);
    ExpectText(4, 2, "Processing : ", 14);
    ExpectText(4, 15, "3:1/2", 15);
    ExpectText(5, 2, "BBS Name   : ", 14);
    ExpectText(5, 15, "  Third", 15);
    // The second address has 11 characters and the third has 5. Without blanking, the row would
    // end in the leftover "/160.1".
    EXPECT_EQ(screen().Row(4), " Processing : 3:1/2") << "the earlier, longer address is blanked";
    ExpectText(7, 1, " 3 Entries Processed", 11);
    EXPECT_EQ(screen().Row(7), " 3 Entries Processed");
    EXPECT_EQ(screen().Row(8), "");
    ExpectText(9, 1, "Press Any Key to Exit", 15);
}

TEST_F(NodelistCompiler, ACompileReplacesAnEarlierListWhole) {
    dir_.Write("MXL-NODE.DAT", std::string(5 * NodeRecord::kSize, 'x'));
    // The last name has no line end and must still complete its pair.
    dir_.Write("MXL-NODE.LST", "1:1/1\r\nOne\r\n1:1/2\r\nTwo");
    EXPECT_TRUE(Compile());
    // Two records of 41 bytes: nothing of the five old records may remain behind the new ones.
    EXPECT_EQ(dir_.Read("MXL-NODE.DAT").size(), 82u);
    ExpectNodes({{1, 1, 1, "One"}, {1, 1, 2, "Two"}});
    // No file under the .new name may stay in the directory once the list is in place.
    EXPECT_FALSE(dir_.Exists("MXL-NODE.DAT.new"));
}

TEST_F(NodelistCompiler, TheNewListKeepsTheOldOnesMode) {
    const std::string path = dir_.Write("MXL-NODE.DAT", std::string(NodeRecord::kSize, 'x'));
    // Mode 0640 is not what a file created with 0666 gets under the common umask 022, which is
    // 0644, so a mode that was not carried over shows.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    dir_.Write("MXL-NODE.LST", "1:1/1\r\nOne\r\n");
    EXPECT_TRUE(Compile());
    struct stat compiled {};
    ASSERT_EQ(::stat(path.c_str(), &compiled), 0);
    // The mask removes the file type bits from st_mode and leaves the permission bits.
    EXPECT_EQ(compiled.st_mode & 07777, 0640u);
    EXPECT_EQ(compiled.st_size, NodeRecord::kSize);
}

TEST_F(NodelistCompiler, NamesAreCutAt35AndLoseTrailingBlanks) {
    const std::string forty(40, 'N');
    // The first name is five characters too long for the field; the second ends in three blanks
    // that must not count as part of it.
    dir_.Write("MXL-NODE.LST", "1:2/3\r\n" + forty + "\r\n1:2/4\r\nBlanks   \r\n");
    EXPECT_TRUE(Compile());
    ExpectNodes({{1, 2, 3, forty.substr(0, 35)}, {1, 2, 4, "Blanks"}});
}

TEST_F(NodelistCompiler, UnusableEntriesAreSkippedAndCounted) {
    dir_.Write("MXL-NODE.LST",
               "\r\n"
               "1:2/3\r\nGood One\r\n"
               "   \r\n"  // blank between pairs: the pairs after it stay pairs
               "12345\r\nNo Separators\r\n"
               "1:99999/1\r\nToo Big\r\n"
               "1:2/4\r\nGood Two\r\n"
               "250/160\r\nNo Zone\r\n"
               "9:9/9\r\n\x1A");  // the last address has no name; Ctrl-Z ends the file
    EXPECT_TRUE(Compile());
    // An address that cannot be used takes its name line with it. If "No Separators" were read as
    // the next address, the pairs after it would be shifted and "Good Two" would be lost.
    ExpectNodes({{1, 2, 3, "Good One"}, {1, 2, 4, "Good Two"}});
    ExpectText(7, 1, " 2 Entries Processed", 11);
    // The first line and the line of three blanks make the 2. The 3 below are 12345, 1:99999/1 and
    // 250/160, and the 1 is 9:9/9, which Ctrl-Z leaves without a name. In a compile that skips
    // nothing these rows are not shown and the pause moves up.
    ExpectText(8, 1, " 2 Blank Lines Skipped", 12);
    ExpectText(9, 1, " 3 Entries Skipped: Address Not zone:net/node", 12);
    ExpectText(10, 1, " 1 Entries Skipped: Address Without a BBS Name", 12);
    ExpectText(12, 1, "Press Any Key to Exit", 15);
}

TEST_F(NodelistCompiler, AListOfNoUsableEntryLeavesAnEmptyNodeList) {
    dir_.Write("MXL-NODE.DAT", std::string(NodeRecord::kSize, 'x'));
    dir_.Write("MXL-NODE.LST", "nonsense\r\nname\r\n");
    EXPECT_TRUE(Compile());
    EXPECT_TRUE(dir_.Exists("MXL-NODE.DAT"));
    // The list was found and read, so the old node list is replaced even though nothing usable
    // came of it. This differs from a missing list, which leaves the old records alone.
    EXPECT_EQ(dir_.Read("MXL-NODE.DAT"), "");
    ExpectText(7, 1, " 0 Entries Processed", 11);
}

TEST_F(NodelistCompiler, AMissingOrOneByteListIsNotFound) {
    dir_.Write("MXL-NODE.DAT", std::string(NodeRecord::kSize, 'x'));
    // The first pass has no list at all, the second a list of one byte. Both must give the same
    // screen and leave no list file behind.
    for (bool one_byte : {false, true}) {
        if (one_byte) dir_.Write("MXL-NODE.LST", "1");
        EXPECT_TRUE(Compile());
        ExpectText(2, 1, "File Not Found", 10);
        EXPECT_EQ(screen().Row(3), "");
        ExpectText(4, 1, "Press Any Key to Exit", 15);
        EXPECT_FALSE(dir_.Exists("MXL-NODE.LST")) << "a one-byte list is deleted";
        EXPECT_EQ(dir_.Read("MXL-NODE.DAT").size(), NodeRecord::kSize) << "left as it was";
    }
}

TEST_F(NodelistCompiler, AMissingConfigurationIsReportedAndNotCreated) {
    ::unlink((dir_ / "MURALIX.CFG").c_str());
    // A usable list is present, so only the missing configuration can keep the node list from
    // being made.
    dir_.Write("MXL-NODE.LST", "1:1/1\r\nOne\r\n");
    EXPECT_TRUE(Compile());
    EXPECT_FALSE(dir_.Exists("MURALIX.CFG"));
    EXPECT_FALSE(dir_.Exists("MXL-NODE.DAT"));
    EXPECT_NE(output_.find("MURALIX.CFG"), std::string::npos) << Dump();
    EXPECT_NE(output_.find("Press Any Key to Exit"), std::string::npos);
}

TEST(NodeEntries, PairsFormAfterBlankLinesAreDropped) {
    std::size_t blank = 0;
    // The text splits into a, A, empty, b, empty, B and c. Without the two empty lines the pairs
    // are a/A and b/B, even though one of them stood between an address and its name, and c is
    // left without a name.
    const auto entries = ReadNodeEntries("a\nA\r\rb\r\n\r\nB\nc", blank);
    EXPECT_EQ(blank, 2u);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].address, "a");
    EXPECT_EQ(entries[0].name, "A");
    EXPECT_EQ(entries[1].address, "b");
    EXPECT_EQ(entries[1].name, "B");
    EXPECT_EQ(entries[2].address, "c");
    EXPECT_FALSE(entries[2].has_name);
}

}  // namespace
}  // namespace mx::setup
