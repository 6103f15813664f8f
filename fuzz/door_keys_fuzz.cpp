// The door's key input from end to end: the bytes a telnet caller sends, through the
// real socket line (telnet commands stripped) and the kit's key decoding, drive a whole
// visit (title, wall, graffiti entry with its input fields and colour choice, the
// filter, the twit notice, paging, goodbye).
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <thread>

#include "common/records.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "door/kit/kit.hpp"
#include "door/kit/line.hpp"
#include "door/visit.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tests/support/fixed_clock.hpp"

namespace {

using namespace mx;

// The caller's end of a socket pair: the bytes are sent and the sending side shut, so
// the door reads them and then sees the carrier drop; what the door sends is read away
// by a thread, so a long visit never waits on a full socket.
class SocketCaller {
  public:
    explicit SocketCaller(std::string_view bytes) {
        MX_FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) == 0);
        while (!bytes.empty()) {
            const ssize_t n = send(fds_[1], bytes.data(), bytes.size(), MSG_NOSIGNAL);
            MX_FUZZ_CHECK(n > 0);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        shutdown(fds_[1], SHUT_WR);
        drain_ = std::thread([fd = fds_[1]] {
            char buf[8192];
            while (recv(fd, buf, sizeof buf, 0) > 0) {
            }
        });
    }
    ~SocketCaller() {
        close(fds_[0]);
        drain_.join();
        close(fds_[1]);
    }
    int door_fd() const { return fds_[0]; }

  private:
    int fds_[2] = {-1, -1};
    std::thread drain_;
};

std::string PutWall(const test::TempDir& wall) {
    const std::string quotes = test::FuzzQuotes(25);
    wall.Write(kQuoteDatabaseName, quotes);
    wall.Write(kBadWordListName, "darn\r\nheck\r\n");
    return quotes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    const std::string quotes = PutWall(wall);
    SocketCaller caller(std::string_view(reinterpret_cast<const char*>(data), size));

    kit::CallerInfo info;
    info.kind = "DOOR32.SYS";
    info.caller_name = "Jane Doe";
    info.line = kit::LineKind::kSocket;
    info.socket_fd = caller.door_fd();
    // Waits cost nothing and the caller never runs out of time: every byte is read.
    auto line = kit::MakeSocketLine(caller.door_fd());
    line->Start();  // character mode asked, as the kit's start-up does
    kit::Kit door_kit(std::move(info), std::move(line), std::make_unique<test::ManualClock>(false),
                      kit::KitOptions{});
    const FixedClock clock(test::FuzzToday());
    try {
        door::RunVisit(door_kit, clock, wall.path(), [](const std::string&) {});
    } catch (const kit::DoorExit&) {
    }
    // Whatever the caller typed: at most one user record (none when the carrier went at
    // the title), and every saved line on the wall and
    // in the export file alike, whole, at most 60 characters, in a colour offered.
    MX_FUZZ_CHECK(wall.Read(kUserDatabaseName).size() % UserRecord::kSize == 0);
    MX_FUZZ_CHECK(wall.Read(kUserDatabaseName).size() <= UserRecord::kSize);
    const std::string saved = wall.Read(kExportName);
    MX_FUZZ_CHECK(wall.Read(kQuoteDatabaseName) == quotes + saved);
    MX_FUZZ_CHECK(saved.size() % QuoteRecord::kSize == 0);
    for (std::size_t at = 0; at < saved.size(); at += QuoteRecord::kSize) {
        const QuoteRecord line = QuoteRecord::Decode(saved.substr(at, QuoteRecord::kSize));
        MX_FUZZ_CHECK(line.colour >= 8 && line.colour <= 15);
        MX_FUZZ_CHECK(TrimRight(line.posted_by) == "Jane Doe");
    }
    return 0;
}
