#include "maint/quote_expiry.hpp"

#include "common/pack.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"

namespace mx::maint {

namespace {

std::string_view Piece(std::string_view date, std::size_t position) {
    return position < date.size() ? date.substr(position, 2) : std::string_view();
}

constexpr KeyField kPostedBy{QuoteRecord::kPostedByOffset, QuoteRecord::kPostedByWidth};

}  // namespace

bool AnniversaryReached(std::string_view today, std::string_view date) {
    return Piece(date, 3) == Piece(today, 3) && Piece(date, 0) != Piece(today, 0);
}

bool QuoteExpires(std::string_view record, std::string_view today) {
    return AnniversaryReached(
        today, record.substr(QuoteRecord::kPostedOnOffset, QuoteRecord::kPostedOnWidth));
}

QuoteScan ScanQuotes(const RecordFile& database, std::size_t count, std::string_view today) {
    QuoteScan scan;
    VisitRecords(database, count, [&](std::size_t number, std::string_view bytes) {
        if (QuoteExpires(bytes, today)) {
            ++scan.expired;
            scan.dropped.push_back(number);
        } else if (HoldsDeletedMark(bytes, kPostedBy)) {
            scan.dropped.push_back(number);
        }
    });
    return scan;
}

std::size_t MarkExpiredQuotes(RecordFile& database, std::size_t count, std::string_view today) {
    std::size_t marked = 0;
    RecordReader reader(database, count);
    std::string_view bytes;
    while (reader.Next(bytes)) {
        if (!QuoteExpires(bytes, today)) continue;
        QuoteRecord quote = QuoteRecord::Decode(bytes);
        quote.posted_by = kDeletedMark;
        quote.posted_at = kDeletedMark;
        database.Write(reader.number(), quote.Encode());
        ++marked;
    }
    return marked;
}

void RunQuotePhase(RunState& run) {
    const std::string path = run.WallFile(kQuoteDatabaseName);
    RecordFile database(path, QuoteRecord::kSize);
    // Held from the count to the replacement: the scan and the pack see the same
    // records, and a door's append waits and lands in the packed file.
    database.Lock();
    const std::size_t count = database.CutCount();
    if (count == 0) {
        DeleteFile(path);
        return;
    }
    run.Announce(14, "# Scanning For Quotes Older Than 30 Days");
    const QuoteScan scan = ScanQuotes(database, count, run.today);
    if (scan.expired > 0) run.quote_marked = true;
    run.totals.quotes_deleted += static_cast<long>(scan.expired);
    if (!run.quote_marked) {
        database.Close();
        return;
    }

    run.console.SetColour(15);
    run.console.PrintLine("# Packing Quotes Database...Please Wait");
    run.log.Write("# Quotes Database Packed," + NumberText(run.totals.quotes_deleted) +
                  " Quotes Deleted");
    run.console.PrintLine();
    run.ShowNow();
    PackAllBut(database, count, scan.dropped, run.WallFile(kQuotePackName));
    run.console.SetColour(10);
    run.console.PrintLine("Finished Packing Quote Files");
    run.ShowNow();
    run.log.Write("# Quotes Database Packed Successfully");
}

}  // namespace mx::maint
