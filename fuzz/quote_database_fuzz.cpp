// "MURALIX.DAT", damaged tail and all: the door's wall paged from the newest line to the
// oldest and back, a line added, then the maintenance run's quote phase (expiry, pack).
#include <cstddef>
#include <cstdint>

#include "common/files.hpp"
#include "common/pack.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "door/quotes.hpp"
#include "door/visit.hpp"
#include "door/wall.hpp"
#include "fuzz/fuzz_support.hpp"
#include "maint/quote_expiry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mx;
    const test::TempDir& wall = test::FuzzWall();
    test::ResetFuzzWall();
    const std::string bytes = test::Bytes(data, size);
    const std::string quotes = wall.Write(kQuoteDatabaseName, bytes);

    test::FuzzVisit visit("Jane Doe", "MMRMMMMMMQ");
    door::LookUpCaller(*visit.session);
    test::DoorStep([&] { door::ShowWall(*visit.session); });

    // A door's append after the damaged tail.
    const QuoteRecord added =
        door::MakeQuote("A new line", 10, "Jane Doe", "Fuzz Board", 'N', "03-14-1998", 'N');
    door::AppendQuote(quotes, wall / kExportName, added);
    {
        // The new line is the wall's newest, whole.
        door::WallReader reader(quotes);
        MX_FUZZ_CHECK(reader.count() >= 1);
        MX_FUZZ_CHECK(reader.Read(reader.count()).Encode() == added.Encode());
        reader.Close();
    }

    test::FuzzMaintenance maintenance;
    maint::RunQuotePhase(maintenance.run);
    const std::string after = wall.Read(kQuoteDatabaseName);
    if (maintenance.run.quote_marked) {
        for (std::size_t at = 0; at + QuoteRecord::kSize <= after.size(); at += QuoteRecord::kSize)
            MX_FUZZ_CHECK(
                NameKey(QuoteRecord::Decode(after.substr(at, QuoteRecord::kSize)).posted_by) !=
                kDeletedMark);
    }
    return 0;
}
