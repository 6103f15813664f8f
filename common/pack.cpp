#include "common/pack.hpp"

#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"

namespace mx {

namespace {

// Kept records go out in writes of about this many bytes.
constexpr std::size_t kPackWriteBytes = 1 << 20;

// Writes the records of view not named in dropped to the pack file, then puts it in
// place of the database (or deletes the database when nothing is kept).
PackResult PackFromView(RecordFile& db, const RecordView& view,
                        const std::vector<std::size_t>& dropped, const std::string& pack_file,
                        const std::function<void()>& before_replace) {
    PackResult result;
    const std::string database = db.path();
    const std::size_t length = db.record_length();
    RecordFile pack(pack_file, length, RecordFile::Mode::kScratch);
    pack.Truncate(0);  // a pack file left over from an interrupted run starts empty
    {
        std::string buffer;
        buffer.reserve(kPackWriteBytes + length);
        std::size_t next_out = 1;
        auto flush = [&] {
            if (buffer.empty()) return;
            pack.WriteMany(next_out, buffer);
            next_out += buffer.size() / length;
            buffer.clear();
        };
        // Each stretch of kept records between two dropped ones is copied whole.
        auto keep = [&](std::size_t first, std::size_t end) {
            for (std::size_t n = first; n < end;) {
                const std::size_t room = (kPackWriteBytes - buffer.size()) / length;
                const std::size_t take = std::min(end - n, room == 0 ? 1 : room);
                buffer.append(view.Record(n).data(), take * length);
                n += take;
                result.kept += take;
                if (buffer.size() >= kPackWriteBytes) flush();
            }
        };
        std::size_t first = 1;
        for (std::size_t number : dropped) {
            if (number < first || number > view.count()) continue;
            keep(first, number);
            ++result.dropped;
            first = number + 1;
        }
        keep(first, view.count() + 1);
        flush();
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
    const RecordView view(db, db.CutCount());
    std::vector<std::size_t> marked;
    for (std::size_t n = 1; n <= view.count(); ++n) {
        if (HoldsDeletedMark(view.Record(n), key)) marked.push_back(n);
    }
    return PackFromView(db, view, marked, pack_file, before_replace);
}

PackResult PackAllBut(RecordFile& db, std::size_t count, const std::vector<std::size_t>& dropped,
                      const std::string& pack_file, const std::function<void()>& before_replace) {
    return PackFromView(db, RecordView(db, count), dropped, pack_file, before_replace);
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
