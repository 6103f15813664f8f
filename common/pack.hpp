// Removing records from a database through a pack file: the records marked
// "<DELETED>", or the ones a scan chose, are left out of a copy that replaces it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files.hpp"

namespace mx {

inline constexpr std::string_view kDeletedMark = "<DELETED>";

struct KeyField {
    std::size_t offset;
    std::size_t width;
};

// The key field of a record holds the mark: trailing blanks removed and in upper case
// it is "<DELETED>".
bool HoldsDeletedMark(std::string_view record, KeyField key);

struct PackResult {
    std::size_t kept = 0;     // records copied to the pack file
    std::size_t dropped = 0;  // records left out
    bool replaced = false;    // the pack file became the database
};

// Copies every whole record of database whose key field does not hold the mark to
// pack_file (emptied first), in order; then the pack file replaces the database by an
// atomic rename. When nothing is kept the database is deleted and the empty pack file
// stays. The database stays locked from the record count to the replacement, so a
// locked append waits and is not lost. before_replace, when set, runs between the copy
// and the replacement (tests use it to simulate a crash).
PackResult PackDatabase(const std::string& database, const std::string& pack_file,
                        std::size_t record_length, KeyField key,
                        const std::function<void()>& before_replace = {});

// The same, on a database the caller already holds locked. The file is closed
// afterwards: it no longer names the database.
PackResult PackDatabase(RecordFile& locked_database, const std::string& pack_file, KeyField key,
                        const std::function<void()>& before_replace = {});

// The quote database ("MURALIX.DAT") and the user database ("PLAYER.DAT"), each packed
// by its own key field: a quote's posted-by, a user's name.
PackResult PackQuotes(const std::string& database, const std::string& pack_file,
                      const std::function<void()>& before_replace = {});
PackResult PackUsers(const std::string& database, const std::string& pack_file,
                     const std::function<void()>& before_replace = {});

// Locks the database for a scan and the pack that follows it (held until the pack's end
// or Close: the two see the same records, and an append waits and lands in the packed
// file) and returns its number of whole records; one without a whole record is
// deleted and gives 0.
std::size_t LockForPack(RecordFile& database);

// A pack written a window at a time, for a scan that chooses as it reads: the records
// of each window that the scan keeps go to the pack file (emptied first), and Finish
// puts it in place of the database in one rename, or deletes the database when nothing
// was kept. Until then the database is as it was.
class PackWriter {
  public:
    PackWriter(RecordFile& locked_database, const std::string& pack_file);
    ~PackWriter();
    PackWriter(const PackWriter&) = delete;
    PackWriter& operator=(const PackWriter&) = delete;
    // Asks choose(number, record) for each record of the window, in order: nothing
    // leaves the record out, else the bytes to write (the record itself or new ones).
    // The kept stretches go out in one gathered write, without a copy.
    template <class Choose>
    void Add(const RecordView& window, Choose&& choose);
    // The database is closed afterwards: it no longer names the file at its path.
    PackResult Finish(const std::function<void()>& before_replace = {});

  private:
    class Writeback;
    // Starts putting what was written on the disk, beside the scan, so that the final
    // sync has little left to wait for.
    void Wrote();
    RecordFile& db_;
    std::string pack_path_;
    RecordFile pack_;
    std::unique_ptr<Writeback> writeback_;  // stopped before the pack file's sync and close
    std::size_t next_out_ = 1;
    PackResult result_;
    std::vector<std::string_view> stretches_;
};

template <class Choose>
void PackWriter::Add(const RecordView& window, Choose&& choose) {
    const std::size_t length = db_.record_length();
    const std::size_t end = window.first() + window.count();
    stretches_.clear();
    std::size_t stretch = window.first(), kept = 0;
    auto keep_stretch = [&](std::size_t upto) {
        if (upto == stretch) return;
        stretches_.emplace_back(window.Record(stretch).data(), (upto - stretch) * length);
        kept += upto - stretch;
    };
    for (std::size_t n = window.first(); n < end; ++n) {
        const std::string_view record = window.Record(n);
        const std::optional<std::string_view> out = choose(n, record);
        if (out && out->data() == record.data()) continue;
        keep_stretch(n);
        stretch = n + 1;
        if (out) {
            stretches_.push_back(*out);
            ++kept;
        } else {
            ++result_.dropped;
        }
    }
    keep_stretch(end);
    if (kept == 0) return;
    pack_.WriteGathered(next_out_, stretches_);
    Wrote();
    next_out_ += kept;
    result_.kept += kept;
}

// Record numbers (rising, and only ever added to at the end) asked for in rising order:
// whether each is among them.
class NumberCursor {
  public:
    explicit NumberCursor(const std::vector<std::size_t>& numbers) : numbers_(numbers) {}
    bool Holds(std::size_t number) {
        while (at_ < numbers_.size() && numbers_[at_] < number) ++at_;
        return at_ < numbers_.size() && numbers_[at_] == number;
    }

  private:
    const std::vector<std::size_t>& numbers_;
    std::size_t at_ = 0;
};

// New bytes for some records of a pack, by record number (rising).
using ChangedRecords = std::vector<std::pair<std::size_t, std::string>>;

// For a scan that has already chosen: the first count records of the locked database
// go to the pack file except those numbered in dropped (from 1, rising), and those in
// changed with their new bytes; the pack file then replaces the database as above.
// Nothing is read twice and no record is changed in place first, so a stop before the
// rename leaves the database as it was.
PackResult PackAllBut(RecordFile& locked_database, std::size_t count,
                      const std::vector<std::size_t>& dropped, const std::string& pack_file,
                      const ChangedRecords& changed = {},
                      const std::function<void()>& before_replace = {});

}  // namespace mx
