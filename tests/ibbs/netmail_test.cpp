// The netmail writer on a real directory: the message number of one listing, which
// messages keep a packet pending, and the messages the run writes itself.
#include "ibbs/netmail.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixed_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx::ibbs {
namespace {

using test::TempDir;

// An attach still to go out carries both bits and no kSent. Adding kSent to this value is enough
// to make the same message stop holding its packet back.
constexpr std::uint16_t kWaiting = NetmailHeader::kFileAttached | NetmailHeader::kLocal;

// The bytes of a whole .MSG file: the encoded header first, then a control line starting with byte
// 1. Because the header leads, cutting the string to less than kSize leaves a header that is
// incomplete.
std::string Message(const std::string& subject, std::uint16_t attributes) {
    NetmailHeader h;
    h.subject = subject;
    h.attributes = attributes;
    return h.Encode() +
           "\x01"
           "FLAGS KFS DIR\n\r";
}

// A board 1:2/3 whose netmail directory is dir/netmail and whose packets are in dir/data.
ConfigRecord BoardConfig(const TempDir& dir) {
    // Both directories have to exist before a test writes messages or packets into them, and
    // before the writer scans.
    std::filesystem::create_directory(dir / "netmail");
    std::filesystem::create_directory(dir / "data");
    ConfigRecord config = ConfigRecord::Defaults();
    config.netmail_path = dir / "netmail";
    config.own_address = "1:2/3";
    config.own_zone = 1;
    config.own_net = 2;
    config.own_node = 3;
    return config;
}

// Members are built in the order declared: dir first, since config and log take paths from it, and
// writer last, since it is built from config, clock and log. Reordering them would hand a
// constructor an object not yet built.
struct Board {
    std::string Packet(const std::string& name) const {
        return dir.Write("data/" + name, std::string(143, 'q'));
    }

    TempDir dir;
    ConfigRecord config = BoardConfig(dir);
    FixedClock clock{DateTime{1999, 3, 7, 22, 15, 9}};
    IbbsLog log{dir / "MXL-IBBS.LOG", clock};
    NetmailWriter writer{config, clock, log};
};

TEST(NetmailWriter, OnlyAnAttachNotYetSentOfTheSameFileKeepsThePacketPending) {
    struct Case {
        const char* what;
        std::uint16_t attributes;
        bool by_other_name;  // the subject names the packet through a link to its directory
        bool short_message;
        bool pending;
    } const cases[] = {
        {"an attach waiting", kWaiting, false, false, true},
        {"sent by the tosser", kWaiting | NetmailHeader::kSent, false, false, false},
        {"no file attached", NetmailHeader::kLocal, false, false, false},
        {"another name of the same file", kWaiting, true, false, true},
        {"shorter than a header", kWaiting, false, true, false},
    };
    for (const Case& c : cases) {
        Board b;
        const std::string packet = b.Packet("MXL00004.TBO");
        std::string subject = packet;
        // The subject now differs from the packet's path as text but leads to the same file, so
        // comparing the two strings would wrongly answer that nothing is pending.
        if (c.by_other_name) {
            std::filesystem::create_directory_symlink(b.dir / "data", b.dir / "linked");
            subject = b.dir / "linked/MXL00004.TBO";
        }
        std::string bytes = Message(subject, c.attributes);
        // One byte short of a header. The subject and flags lie intact in the front part, yet the
        // message must not count.
        if (c.short_message) bytes.resize(NetmailHeader::kSize - 1);
        b.dir.Write("netmail/5.MSG", bytes);
        // A second waiting attach, for a different packet, is present in each case. It must not
        // make the packet asked about pending.
        b.dir.Write("netmail/6.MSG", Message(b.Packet("MXL00009.TBO"), kWaiting));
        b.writer.Scan();
        EXPECT_EQ(b.writer.AttachPending(packet), c.pending) << c.what;
    }
}

TEST(NetmailWriter, AMessageOfThisRunKeepsItsPacketPendingBeforeAndAfterTheHeadersAreRead) {
    Board b;
    b.dir.Write("netmail/1.MSG", Message("/elsewhere/MXL00001.TBO", kWaiting));
    b.writer.Scan();
    const std::string first = b.Packet("MXL00004.TBO");
    const std::string second = b.Packet("MXL00005.TBO");
    const Destination to{1, 2, 4, "1:2/4"};
    // The highest number found is 1, so the first message is 1 + 2 = 3, and the next one in the
    // same run is 4. This post comes before the first AttachPending call and the second post after
    // it; both must be found.
    EXPECT_EQ(b.writer.Post(b.writer.Prepare(first, to)), "3.msg");
    EXPECT_TRUE(b.writer.AttachPending(first));
    EXPECT_FALSE(b.writer.AttachPending(second));
    EXPECT_EQ(b.writer.Post(b.writer.Prepare(second, to)), "4.msg");
    EXPECT_TRUE(b.writer.AttachPending(second));
    EXPECT_NE(b.dir.Read("MXL-IBBS.LOG").find("Packet to Node 1:2/4, attached to 4.msg"),
              std::string::npos);
}

TEST(NetmailWriter, TheNumberComesFromRegularMessageFilesInAnyCase) {
    Board b;
    b.dir.Write("netmail/7.MSG", Message("x", 0));
    b.dir.Write("netmail/12.msg", Message("x", 0));
    b.dir.Write("netmail/40.txt", "not a message");
    b.dir.Write("target", "a message kept elsewhere");
    std::filesystem::create_symlink(b.dir / "target", b.dir / "netmail/20.Msg");
    std::filesystem::create_directory(b.dir / "netmail/50.MSG");
    // The name begins with a number above 20 but does not end in .msg, so it must not raise the
    // highest.
    b.dir.Write("netmail/30.MSG.bak", "");
    b.writer.Scan();
    // The highest is 20 (a link to a file counts, a directory does not); the first
    // message takes the highest plus 2, a number taken meanwhile is skipped.
    b.dir.Write("netmail/22.msg", "taken since the scan");
    // From 20 the first choice is 22, but that file appeared after Scan, so the listing alone
    // cannot rule it out; the next number, 23, is used.
    EXPECT_EQ(b.writer.Post(b.writer.Prepare(b.Packet("MXL00004.TBO"), {1, 2, 4, "1:2/4"})),
              "23.msg");
}

}  // namespace
}  // namespace mx::ibbs
