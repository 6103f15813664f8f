// Removing records from a database through a pack file: the records marked
// "<DELETED>", or the ones a scan chose, are left out of a copy that replaces it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
class RecordFile;
PackResult PackDatabase(RecordFile& locked_database, const std::string& pack_file, KeyField key,
                        const std::function<void()>& before_replace = {});

// The quote database ("MURALIX.DAT") and the user database ("PLAYER.DAT"), each packed
// by its own key field: a quote's posted-by, a user's name.
PackResult PackQuotes(const std::string& database, const std::string& pack_file,
                      const std::function<void()>& before_replace = {});
PackResult PackUsers(const std::string& database, const std::string& pack_file,
                     const std::function<void()>& before_replace = {});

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
