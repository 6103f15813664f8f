/*
 * Decides which wall lines a removal record takes and maintains the files of queued and kept
 * removals. RemovalSet finds candidates by text hash and confirms each with RemovalMatches.
 * QueueRemovals and KeepRemovals share AppendNew, differing in the stored entry, while
 * DropOldRemovals rewrites the kept file without its expired records. The functions that change a
 * file hold its lock from before they read it until the new contents are written.
 */
#include "common/removals.hpp"

#include <unordered_set>

#include "common/clock.hpp"
#include "common/files.hpp"
#include "common/quote_text.hpp"
#include "common/records.hpp"
#include "common/text.hpp"

namespace mx {

namespace {

// Appends the records that are not in the file yet, each as made by entry, under the
// file's lock; a record is known by the first `key` bytes of its entry.
template <typename Entry>
std::size_t AppendNew(const std::string& path, std::size_t length, std::size_t key,
                      std::string_view records, Entry entry) {
    RecordFile file(path, length);
    // Taken before counting, so that no other holder of the lock can append between the count and
    // the write and have its records overwritten.
    RecordLock lock(file);
    const std::size_t count = file.CutCount();
    std::unordered_set<std::string> known;
    VisitRecords(file, count,
                 [&](std::size_t, std::string_view held) { known.emplace(held.substr(0, key)); });
    std::string added;
    std::size_t number = 0;
    // Bytes short of a whole record at the end are ignored: 300 bytes give two records and leave
    // 14 unused.
    for (std::size_t at = 0; at + QuoteRecord::kSize <= records.size(); at += QuoteRecord::kSize) {
        const std::string record(records.substr(at, QuoteRecord::kSize));
        // Inserting as it goes also skips a record that occurs twice within records itself.
        if (!known.insert(record.substr(0, key)).second) continue;
        added += entry(record);
        ++number;
    }
    if (!added.empty()) file.WriteMany(count + 1, added);
    file.Close();
    return number;
}

}  // namespace

bool SameBoard(std::string_view a, std::string_view b) {
    return Upper(Trim(a)) == Upper(Trim(b));
}

bool RemovalMatches(std::string_view line, std::string_view removal) {
    // Only lines with the same text go on to be decoded.
    if (!SameText(line, removal)) return false;
    const QuoteRecord a = QuoteRecord::Decode(line), b = QuoteRecord::Decode(removal);
    return SameBoard(a.posted_by, b.posted_by) && SameBoard(a.posted_at, b.posted_at);
}

RemovalSet::RemovalSet(std::string_view records) {
    for (std::size_t at = 0; at + QuoteRecord::kSize <= records.size(); at += QuoteRecord::kSize) {
        Add(records.substr(at, QuoteRecord::kSize));
    }
}

RemovalSet RemovalSet::Kept(const std::string& path) {
    RemovalSet set;
    if (!FileExists(path)) return set;
    RecordFile file(path, KeptRemoval::kSize, RecordFile::Mode::kReadOnly);
    VisitRecords(file, file.CutCount(), [&](std::size_t, std::string_view kept) {
        set.Add(kept.substr(0, QuoteRecord::kSize));
    });
    file.Close();
    return set;
}

void RemovalSet::Add(std::string_view record) {
    // The index is taken before the record is added, so size() is the position it is about to get.
    // Swapping the two lines would point one past it.
    by_text_.emplace(TextHash(record), records_.size());
    records_.emplace_back(record);
}

bool RemovalSet::Matches(std::string_view line) const {
    if (records_.empty()) return false;
    // Several removals can share a text yet differ in author or board, and different texts can
    // share a hash, so each candidate is tested in full.
    const auto [first, last] = by_text_.equal_range(TextHash(line));
    for (auto it = first; it != last; ++it) {
        if (RemovalMatches(line, records_[it->second])) return true;
    }
    return false;
}

std::size_t QueueRemovals(const std::string& path, std::string_view records) {
    return AppendNew(path, QuoteRecord::kSize, QuoteRecord::kSize, records,
                     [](const std::string& record) { return record; });
}

// Known records are compared without their date, so a removal kept already retains its first date
// and its 60 days do not start again.
std::size_t KeepRemovals(const std::string& path, std::string_view records,
                         std::string_view today) {
    return AppendNew(path, KeptRemoval::kSize, QuoteRecord::kSize, records,
                     [today](const std::string& record) {
                         return KeptRemoval{record, std::string(today)}.Encode();
                     });
}

std::size_t DropOldRemovals(const std::string& path, std::string_view today) {
    if (!FileExists(path)) return 0;
    const std::optional<long> now = DayNumber(today);
    if (!now) return 0;  // no day to count from: nothing is known to be old
    RecordFile file(path, KeptRemoval::kSize, RecordFile::Mode::kExisting);
    RecordLock lock(file);
    std::string kept;
    std::size_t dropped = 0;
    VisitRecords(file, file.CutCount(), [&](std::size_t, std::string_view record) {
        const std::optional<long> day = DayNumber(KeptRemoval::Decode(record).kept_on);
        // A removal kept exactly 60 days ago stays and one of 61 days goes. A date later than
        // today gives a negative age and stays as well.
        if (day && *now - *day <= kRemovalKeptDays) {
            kept.append(record);
        } else {
            ++dropped;
        }
    });
    // Replaced in one step; an append waiting for the lock finds the new file.
    if (dropped > 0) ReplaceWithBytes(path, kept);
    file.Close();
    return dropped;
}

}  // namespace mx
