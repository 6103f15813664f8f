#include "door/quotes.hpp"

#include "common/text.hpp"

namespace mx::door {

mx::QuoteRecord MakeQuote(std::string_view text, int colour, std::string_view posted_by,
                          std::string_view bbs_name, char author_twitted,
                          std::string_view posted_on, char continuation) {
    mx::QuoteRecord q;
    q.text = mx::TrimRight(text);
    q.colour = static_cast<std::int16_t>(colour);
    q.posted_by = std::string(posted_by);
    q.posted_at = mx::TrimRight(bbs_name);
    q.author_twitted = author_twitted;
    q.posted_on = std::string(posted_on);
    q.continuation = continuation;
    return q;
}

void AppendQuote(const std::string& wall_path, const std::string& export_path,
                 const mx::QuoteRecord& quote) {
    const std::string bytes = quote.Encode();
    mx::AppendRecord(wall_path, mx::QuoteRecord::kSize, bytes, mx::CountRule::kRounded);
    mx::AppendRecord(export_path, mx::QuoteRecord::kSize, bytes, mx::CountRule::kRounded);
}

}  // namespace mx::door
