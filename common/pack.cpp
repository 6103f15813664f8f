#include "common/pack.hpp"

#include "common/files.hpp"
#include "common/text.hpp"

namespace mx {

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
    PackResult result;
    const std::string database = db.path();
    const std::size_t record_length = db.record_length();
    RecordFile pack(pack_file, record_length, RecordFile::Mode::kScratch);
    pack.Truncate(0);  // a pack file left over from an interrupted run starts empty
    {
        RecordWriter writer(pack);
        RecordReader reader(db, db.CutCount());
        std::string_view record;
        while (reader.Next(record)) {
            if (NameKey(record.substr(key.offset, key.width)) == kDeletedMark) {
                ++result.dropped;
            } else {
                writer.Put(record);
                ++result.kept;
            }
        }
        writer.Flush();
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

}  // namespace mx
