#include "common/pack.hpp"

#include <algorithm>
#include <optional>

#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"

namespace mx {

namespace {

// Copies the first count records of the locked database to the pack file, each as
// choose says (asked once per record, in order: nothing to leave it out, else the bytes
// to write, the record itself or new ones), then puts the pack file in place of
// the database (or deletes the database when nothing is kept). The kept stretches of
// each mapped window go out in one gathered write, so memory stays at one window and
// no record is copied on the way.
PackResult PackChosen(
    RecordFile& db, std::size_t count,
    const std::function<std::optional<std::string_view>(std::size_t, std::string_view)>& choose,
    const std::string& pack_file, const std::function<void()>& before_replace) {
    PackResult result;
    const std::string database = db.path();
    const std::size_t length = db.record_length();
    RecordFile pack(pack_file, length, RecordFile::Mode::kScratch);
    pack.Truncate(0);  // a pack file left over from an interrupted run starts empty
    const std::size_t per_window = std::max<std::size_t>(1, kRecordWindowBytes / length);
    std::vector<std::string_view> stretches;
    std::size_t next_out = 1;
    for (std::size_t first = 1; first <= count; first += per_window) {
        const RecordView view(db, first, std::min(per_window, count - first + 1));
        const std::size_t end = first + view.count();
        stretches.clear();
        std::size_t stretch = first, kept = 0;
        auto keep_stretch = [&](std::size_t upto) {
            if (upto == stretch) return;
            stretches.emplace_back(view.Record(stretch).data(), (upto - stretch) * length);
            kept += upto - stretch;
        };
        for (std::size_t n = first; n < end; ++n) {
            const std::string_view record = view.Record(n);
            const std::optional<std::string_view> out = choose(n, record);
            if (out && out->data() == record.data()) continue;
            keep_stretch(n);
            stretch = n + 1;
            if (out) {
                stretches.push_back(*out);
                ++kept;
            } else {
                ++result.dropped;
            }
        }
        keep_stretch(end);
        if (kept == 0) continue;
        pack.WriteGathered(next_out, stretches);
        pack.StartWriteback();
        next_out += kept;
        result.kept += kept;
    }
    if (result.kept > 0) pack.Sync();
    pack.Close();
    if (before_replace) before_replace();
    if (result.kept > 0) {
        // The sysop's pack of a database the BBS's account writes leaves it writable.
        CopyAccess(database, pack_file);
        ReplaceFile(pack_file, database);
        result.replaced = true;
    } else {
        DeleteFile(database);
    }
    db.Close();  // releases the lock; waiting appends reopen the new file
    return result;
}

}  // namespace

bool HoldsDeletedMark(std::string_view record, KeyField key) {
    return HasNameKey(record.substr(key.offset, key.width), kDeletedMark);
}

PackResult PackDatabase(const std::string& database, const std::string& pack_file,
                        std::size_t record_length, KeyField key,
                        const std::function<void()>& before_replace) {
    RecordFile db(database, record_length);
    // Held from the record count to the replacement: an append waits and lands in the
    // packed file instead of being lost with the old one.
    db.Lock();
    return PackDatabase(db, pack_file, key, before_replace);
}

PackResult PackDatabase(RecordFile& db, const std::string& pack_file, KeyField key,
                        const std::function<void()>& before_replace) {
    return PackChosen(
        db, db.CutCount(),
        [key](std::size_t, std::string_view record) -> std::optional<std::string_view> {
            if (HoldsDeletedMark(record, key)) return std::nullopt;
            return record;
        },
        pack_file, before_replace);
}

PackResult PackAllBut(RecordFile& db, std::size_t count, const std::vector<std::size_t>& dropped,
                      const std::string& pack_file, const ChangedRecords& changed,
                      const std::function<void()>& before_replace) {
    auto next_dropped = dropped.begin();
    auto next_changed = changed.begin();
    return PackChosen(
        db, count,
        [&](std::size_t number, std::string_view record) -> std::optional<std::string_view> {
            while (next_dropped != dropped.end() && *next_dropped < number) ++next_dropped;
            if (next_dropped != dropped.end() && *next_dropped == number) return std::nullopt;
            while (next_changed != changed.end() && next_changed->first < number) ++next_changed;
            if (next_changed != changed.end() && next_changed->first == number) {
                return std::string_view(next_changed->second).substr(0, record.size());
            }
            return record;
        },
        pack_file, before_replace);
}

PackResult PackQuotes(const std::string& database, const std::string& pack_file,
                      const std::function<void()>& before_replace) {
    return PackDatabase(database, pack_file, QuoteRecord::kSize,
                        {QuoteRecord::kPostedByOffset, QuoteRecord::kPostedByWidth},
                        before_replace);
}

PackResult PackUsers(const std::string& database, const std::string& pack_file,
                     const std::function<void()>& before_replace) {
    return PackDatabase(database, pack_file, UserRecord::kSize,
                        {UserRecord::kNameOffset, UserRecord::kNameWidth}, before_replace);
}

}  // namespace mx
