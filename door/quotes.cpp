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
    // Both appends under the wall's lock (then the export's, the order every program
    // takes them in): posts of callers at once reach the two files in the same order.
    mx::RecordFile wall(wall_path, mx::QuoteRecord::kSize);
    mx::RecordLock wall_lock(wall);
    mx::RecordFile queue(export_path, mx::QuoteRecord::kSize);
    mx::RecordLock queue_lock(queue);
    // A part record at an end is what a write stopped in the middle left: cut off, it
    // cannot become a record of NUL author and date.
    wall.Write(wall.CutPartRecord() + 1, bytes);
    queue.Write(queue.CutPartRecord() + 1, bytes);
}

}  // namespace mx::door
