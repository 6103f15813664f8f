#include "common/pack.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"

namespace mx {

namespace {

// Copies the first count records of the locked database to the pack file as choose
// says (see PackWriter::Add), a window at a time, and puts it in place.
template <class Choose>
PackResult PackChosen(RecordFile& db, std::size_t count, Choose&& choose,
                      const std::string& pack_file, const std::function<void()>& before_replace) {
    PackWriter pack(db, pack_file);
    VisitWindows(db, count, [&](const RecordView& window) { pack.Add(window, choose); });
    return pack.Finish(before_replace);
}

}  // namespace

// A thread that starts the write-back of the pack file whenever more was written: the
// kernel's work of sending the pages to the disk goes on while the next windows are read
// and written, instead of between them. Only a hint: the sync before the rename still
// waits for all of it.
class PackWriter::Writeback {
  public:
    explicit Writeback(RecordFile& file) : file_(file), thread_([this] { Run(); }) {}
    ~Writeback() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Writeback(const Writeback&) = delete;
    Writeback& operator=(const Writeback&) = delete;

    void Wrote() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            pending_ = true;
        }
        wake_.notify_one();
    }

  private:
    void Run() {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            wake_.wait(hold, [this] { return pending_ || stop_; });
            if (!pending_) return;
            pending_ = false;
            hold.unlock();
            file_.StartWriteback();
            hold.lock();
        }
    }

    RecordFile& file_;  // its descriptor stays the same until the thread is stopped
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false, stop_ = false;
    std::thread thread_;  // last: started once the rest is set
};

PackWriter::PackWriter(RecordFile& db, const std::string& pack_file)
    : db_(db),
      pack_path_(pack_file),
      pack_(pack_file, db.record_length(), RecordFile::Mode::kScratch) {
    pack_.Truncate(0);  // a pack file left over from an interrupted run starts empty
}

PackWriter::~PackWriter() = default;

void PackWriter::Wrote() {
    if (!writeback_) {
        try {
            writeback_ = std::make_unique<Writeback>(pack_);
        } catch (const std::system_error&) {
            // No thread to be had: the write-back starts here instead.
            pack_.StartWriteback();
            return;
        }
    }
    writeback_->Wrote();
}

PackResult PackWriter::Finish(const std::function<void()>& before_replace) {
    writeback_.reset();
    if (result_.kept > 0) pack_.Sync();
    pack_.Close();
    if (before_replace) before_replace();
    if (result_.kept > 0) {
        // The sysop's pack of a database the BBS's account writes leaves it writable.
        CopyAccess(db_.path(), pack_path_);
        ReplaceFile(pack_path_, db_.path());
        result_.replaced = true;
    } else {
        DeleteFile(db_.path());
    }
    db_.Close();  // releases the lock; waiting appends reopen the new file
    return result_;
}

std::size_t LockForPack(RecordFile& database) {
    database.Lock();
    const std::size_t count = database.CutCount();
    if (count == 0) DeleteFile(database.path());
    return count;
}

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
    NumberCursor drop(dropped);
    auto next_changed = changed.begin();
    return PackChosen(
        db, count,
        [&](std::size_t number, std::string_view record) -> std::optional<std::string_view> {
            if (drop.Holds(number)) return std::nullopt;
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
