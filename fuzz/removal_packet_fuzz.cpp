// Removals received by the co-ordinator from board 4 ("MXR00004.TBI"): those of posts
// made on board 4 are kept, queued and taken off the wall, the others refused; then the
// queue is sent on to every other board of its node list.
#include <cstddef>
#include <cstdint>
#include <set>

#include "common/records.hpp"
#include "common/removals.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "fuzz/fuzz_support.hpp"
#include "ibbs/coordinator.hpp"
#include "ibbs/packets.hpp"

namespace {

// The wall's lines, every other one posted on board 4.
std::string Wall() {
    std::string bytes;
    const std::string quotes = mx::test::FuzzQuotes(6);
    for (std::size_t at = 0, i = 0; at < quotes.size(); at += mx::QuoteRecord::kSize, ++i) {
        mx::QuoteRecord quote = mx::QuoteRecord::Decode(quotes.substr(at, mx::QuoteRecord::kSize));
        if (i % 2 == 0) quote.posted_at = "Board 4";
        bytes += quote.Encode();
    }
    return bytes;
}

std::string BoardKey(std::string_view text) {
    return mx::Upper(mx::Trim(text));
}

// Written apart from the code under test: the fields compared as the rule says.
bool Takes(const mx::QuoteRecord& removal, const mx::QuoteRecord& line) {
    mx::QuoteRecord a = removal, b = line;
    return mx::Upper(mx::FixedField(a.text, 60)) == mx::Upper(mx::FixedField(b.text, 60)) &&
           BoardKey(a.posted_by) == BoardKey(b.posted_by) && BoardKey(a.posted_at) == BoardKey(b.posted_at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx;
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    const std::string before = Wall();
    const std::string packet = test::Bytes(data, size);
    wall.Write(kQuoteDatabaseName, before);
    wall.Write(kNodeListName, test::FuzzNodeList());
    wall.Write(ibbs::PacketName(ibbs::PacketKind::kRemovalToCoordinator, 4), packet);
    {
        test::FuzzIbbsRun inbound(true);
        ibbs::RunCoordinatorInbound(inbound.run);
    }
    // Accepted: the whole records posted at board 4, each once, in packet order.
    std::vector<QuoteRecord> accepted;
    std::string queue;
    std::set<std::string> seen;
    for (std::size_t at = 0; size >= 2 && at + QuoteRecord::kSize <= packet.size();
         at += QuoteRecord::kSize) {
        const std::string record = packet.substr(at, QuoteRecord::kSize);
        const QuoteRecord removal = QuoteRecord::Decode(record);
        if (BoardKey(removal.posted_at) != "BOARD 4") continue;
        accepted.push_back(removal);
        if (seen.insert(record).second) queue += record;
    }
    MX_FUZZ_CHECK(wall.Read(kRemovalQueueName) == queue);
    std::string left;
    for (std::size_t at = 0; at < before.size(); at += QuoteRecord::kSize) {
        const QuoteRecord line = QuoteRecord::Decode(before.substr(at, QuoteRecord::kSize));
        bool taken = false;
        for (const QuoteRecord& removal : accepted) taken = taken || Takes(removal, line);
        if (!taken) left += before.substr(at, QuoteRecord::kSize);
    }
    MX_FUZZ_CHECK(wall.Read(kQuoteDatabaseName) == left);
    {
        test::FuzzIbbsRun outbound(true);
        ibbs::RunCoordinatorOutbound(outbound.run);
    }
    // Board 5 gets what was queued.
    MX_FUZZ_CHECK(wall.Read(ibbs::PacketName(ibbs::PacketKind::kRemovalToBoard, 5)) == queue);
    return 0;
}
