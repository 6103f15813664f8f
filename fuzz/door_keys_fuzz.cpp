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
#include "common/wall_files.hpp"
#include "door/kit/kit.hpp"
#include "door/kit/line.hpp"
#include "door/visit.hpp"
#include "fuzz/fuzz_support.hpp"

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

void PutWall(const test::TempDir& wall) {
    std::string bytes;
    for (int i = 0; i < 25; ++i) {
        QuoteRecord quote;
        quote.text = "Line " + std::to_string(i) + " of the wall";
        quote.colour = static_cast<std::int16_t>(i % 16);
        quote.posted_by = "Ann Other";
        quote.posted_at = "Far Board";
        quote.posted_on = "03-01-1998";
        bytes += quote.Encode();
    }
    wall.Write(kQuoteDatabaseName, bytes);
    wall.Write(kBadWordListName, "darn\r\nheck\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    PutWall(wall);
    SocketCaller caller(std::string_view(reinterpret_cast<const char*>(data), size));

    kit::CallerInfo info;
    info.kind = "DOOR32.SYS";
    info.caller_name = "Jane Doe";
    info.line = kit::LineKind::kSocket;
    info.socket_fd = caller.door_fd();
    // Waits cost nothing and the caller never runs out of time: every byte is read.
    kit::Kit door_kit(std::move(info), kit::MakeSocketLine(caller.door_fd()),
                      std::make_unique<test::ManualClock>(false), kit::KitOptions{});
    const FixedClock clock(test::FuzzToday());
    try {
        door::RunVisit(door_kit, clock, wall.path(), [](const std::string&) {});
    } catch (const kit::DoorExit&) {
    }
    return 0;
}
