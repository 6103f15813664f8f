#include "maint/top_twits.hpp"

#include <algorithm>

#include "common/files.hpp"
#include "common/text.hpp"

namespace mx::maint {

namespace {
constexpr std::int16_t kUserMark = 8;
}  // namespace

TopTwitsTable::TopTwitsTable() {
    rows_.fill(TopTwitRecord{std::string(kNoOneYet), 0, 0});
}

void TopTwitsTable::Offer(std::string_view name, int twits) {
    if (twits < 1) return;
    // The first row with a lower count; filler rows count 0, so they always give way.
    auto slot = std::find_if(rows_.begin(), rows_.end(),
                             [twits](const TopTwitRecord& row) { return row.twits < twits; });
    if (slot == rows_.end()) return;
    std::move_backward(slot, rows_.end() - 1, rows_.end());
    *slot = TopTwitRecord{std::string(name), static_cast<std::int16_t>(twits), kUserMark};
}

void RebuildTopTwits(const std::string& users, const std::string& top_twits,
                     const std::string& scratch) {
    TopTwitsTable table;
    {
        RecordFile file(users, UserRecord::kSize);
        RecordReader reader(file, file.CutCount());
        std::string_view bytes;
        while (reader.Next(bytes)) {
            // Only a user who makes the list is read further than the twit count.
            const int twits = StoredInt16(bytes, UserRecord::kTwitCountOffset);
            if (!table.WouldList(twits)) continue;
            table.Offer(TrimRight(bytes.substr(UserRecord::kNameOffset, UserRecord::kNameWidth)),
                        twits);
        }
        file.Close();
    }
    // Built beside the list and renamed over it: a stop never leaves part of a list,
    // and an old, longer file keeps no tail.
    std::string rows;
    for (const TopTwitRecord& row : table.rows()) rows += row.Encode();
    RecordFile file(scratch, TopTwitRecord::kSize, RecordFile::Mode::kScratch);
    file.Truncate(0);
    file.WriteMany(1, rows);
    file.Sync();
    file.Close();
    CopyAccess(top_twits, scratch);
    ReplaceFile(scratch, top_twits);
}

}  // namespace mx::maint
