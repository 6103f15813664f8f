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

}  // namespace

bool AnniversaryReached(std::string_view today, std::string_view date) {
    return Piece(date, 3) == Piece(today, 3) && Piece(date, 0) != Piece(today, 0);
}

std::size_t MarkExpiredQuotes(RecordFile& database, std::size_t count, std::string_view today) {
    std::size_t marked = 0;
    RecordReader reader(database, count);
    std::string_view bytes;
    while (reader.Next(bytes)) {
        QuoteRecord quote = QuoteRecord::Decode(bytes);
        if (!AnniversaryReached(today, quote.posted_on)) continue;
        quote.posted_by = kDeletedMark;
        quote.posted_at = kDeletedMark;
        database.Write(reader.number(), quote.Encode());
        ++marked;
    }
    return marked;
}

void RunQuotePhase(RunState& run) {
    const std::string path = run.DataFile(kQuoteDatabaseName);
    {
        RecordFile database(path, QuoteRecord::kSize);
        if (CountOrDelete(database) == 0) return;
    }
    run.Announce(14, "# Scanning For Quotes Older Than 30 Days");
    {
        RecordFile database(path, QuoteRecord::kSize);
        std::size_t marked = MarkExpiredQuotes(database, database.CutCount(), run.today);
        database.Close();
        if (marked > 0) run.quote_marked = true;
        run.totals.quotes_deleted += static_cast<long>(marked);
    }
    if (!run.quote_marked) return;

    run.console.SetColour(15);
    run.console.PrintLine("# Packing Quotes Database...Please Wait");
    run.log.Write("# Quotes Database Packed," + NumberText(run.totals.quotes_deleted) +
                  " Quotes Deleted");
    run.console.PrintLine();
    run.ShowNow();
    PackQuotes(path, run.DataFile(kQuotePackName));
    run.console.SetColour(10);
    run.console.PrintLine("Finished Packing Quote Files");
    run.ShowNow();
    run.log.Write("# Quotes Database Packed Successfully");
}

}  // namespace mx::maint
