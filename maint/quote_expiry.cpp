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
    return position < date.size() ? date.substr(position, 2) : std::string_view();
}

constexpr KeyField kPostedBy{QuoteRecord::kPostedByOffset, QuoteRecord::kPostedByWidth};

// What tonight's run leaves out of the pack, in record order.
struct LeftOut {
    std::vector<std::size_t> numbers;  // expiring quotes, and quotes marked before
    std::size_t expired = 0;           // only the expiring ones count
};

void ChooseQuotes(const RecordView& window, std::string_view today, LeftOut& left_out) {
    for (std::size_t n = window.first(); n < window.first() + window.count(); ++n) {
        const std::string_view record = window.Record(n);
        if (QuoteExpires(record, today)) {
            ++left_out.expired;
            left_out.numbers.push_back(n);
        } else if (HoldsDeletedMark(record, kPostedBy)) {
            left_out.numbers.push_back(n);
        }
    }
}

}  // namespace

bool AnniversaryReached(std::string_view today, std::string_view date) {
    if (today.size() >= 5 && date.size() >= 5) {
        // Whole dates, as every stored one is: the pieces compared in place.
        return date[3] == today[3] && date[4] == today[4] &&
               (date[0] != today[0] || date[1] != today[1]);
    }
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
    LeftOut left_out;
    std::optional<PackWriter> pack;  // begun at the first expiring quote
    NumberCursor drop(left_out.numbers);
    auto choose = [&](std::size_t number, std::string_view record) {
        return drop.Holds(number) ? std::nullopt : std::optional<std::string_view>(record);
    };
    VisitWindows(database, count, [&](const RecordView& window) {
        ChooseQuotes(window, run.today, left_out);
        if (!pack && left_out.expired > 0) {
            run.console.SetColour(15);
            run.console.PrintLine("# Packing Quotes Database...Please Wait");
            run.console.PrintLine();
            run.ShowNow();
            pack.emplace(database, run.WallFile(kQuotePackName));
            // The windows before this one hold no expiring quote, but perhaps marked ones.
            VisitWindows(database, window.first() - 1,
                         [&](const RecordView& earlier) { pack->Add(earlier, choose); });
        }
        if (pack) pack->Add(window, choose);
    });
    run.totals.quotes_deleted += static_cast<long>(left_out.expired);
    if (!pack) {
        database.Close();
        return;
    }
    run.quote_marked = true;
    run.log.Write("# Quotes Database Packed," + NumberText(run.totals.quotes_deleted) +
                  " Quotes Deleted");
    pack->Finish();
    run.console.SetColour(10);
    run.console.PrintLine("Finished Packing Quote Files");
    run.ShowNow();
    run.log.Write("# Quotes Database Packed Successfully");
}

}  // namespace mx::maint
