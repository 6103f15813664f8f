/*
 * Picks out the quotes whose monthly date has come round and rewrites the quote database without
 * them. RunQuotePhase looks through the locked file window by window and begins a pack only at the
 * first window with an expiring quote, so a night without one leaves the file unpacked. From there
 * each window passes through one choosing function, which both filters the records and counts the
 * expired. MarkExpiredQuotes applies the same date test but marks the records in place.
 */
#include "maint/quote_expiry.hpp"

#include <optional>
#include <vector>

#include "common/pack.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"

namespace mx::maint {

namespace {

std::string_view Piece(std::string_view date, std::size_t position) {
    // substr throws when the position lies past the end, so a date cut short gives an empty piece,
    // which equals no two-digit day.
    return position < date.size() ? date.substr(position, 2) : std::string_view();
}

constexpr KeyField kPostedBy{QuoteRecord::kPostedByOffset, QuoteRecord::kPostedByWidth};

// Whether any quote of the window expires tonight.
bool AnyExpires(const RecordView& window, std::string_view today) {
    for (std::size_t n = window.first(); n < window.first() + window.count(); ++n) {
        if (QuoteExpires(window.Record(n), today)) return true;
    }
    return false;
}

}  // namespace

bool AnniversaryReached(std::string_view today, std::string_view date) {
    // For 01-31-2025 the day next matches on 03-31, as February has no 31st; on 01-31 a year later
    // the month is the same, so the date does not count as reached.
    return Piece(date, 3) == Piece(today, 3) && Piece(date, 0) != Piece(today, 0);
}

bool QuoteExpires(std::string_view record, std::string_view today) {
    return AnniversaryReached(
        today, record.substr(QuoteRecord::kPostedOnOffset, QuoteRecord::kPostedOnWidth));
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
    const std::size_t count = LockForPack(database);
    if (count == 0) return;
    run.Announce(14, "# Scanning For Quotes Older Than 30 Days");
    std::size_t expired = 0;
    std::optional<PackWriter> pack;  // begun at the first expiring quote
    // Left out: expiring quotes (only these count) and quotes marked before.
    auto choose = [&](std::size_t, std::string_view record) -> std::optional<std::string_view> {
        // Tested before the mark, so a quote marked earlier whose day has come still counts as
        // expired.
        if (QuoteExpires(record, run.today)) {
            ++expired;
            return std::nullopt;
        }
        if (HoldsDeletedMark(record, kPostedBy)) return std::nullopt;
        return record;
    };
    VisitWindows(database, count, [&](const RecordView& window) {
        if (!pack) {
            if (!AnyExpires(window, run.today)) return;
            run.console.SetColour(15);
            run.console.PrintLine("# Packing Quotes Database...Please Wait");
            run.console.PrintLine();
            run.ShowNow();
            // The earlier windows are added before this one, which keeps the records in their
            // order: if this window starts at record 501, records 1 to 500 go in first.
            pack.emplace(database, run.WallFile(kQuotePackName));
            // The windows before this one hold no expiring quote, but perhaps marked ones.
            VisitWindows(database, window.first() - 1,
                         [&](const RecordView& earlier) { pack->Add(earlier, choose); });
        }
        pack->Add(window, choose);
    });
    run.totals.quotes_deleted += static_cast<long>(expired);
    if (!pack) {
        database.Close();
        return;
    }
    run.quote_marked = true;
    run.log.Write("# Quotes Database Packed," + NumberText(run.totals.quotes_deleted) +
                  " Quotes Deleted");
    // The count is logged already; a failure here leaves the log without the success line below.
    pack->Finish();
    run.console.SetColour(10);
    run.console.PrintLine("Finished Packing Quote Files");
    run.ShowNow();
    run.log.Write("# Quotes Database Packed Successfully");
}

}  // namespace mx::maint
