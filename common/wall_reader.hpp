// Reading the wall "MURALIX.DAT" from its newest line back, the way every view of the
// wall shows it: record by record while a caller pages, or a batch of the newest lines
// taken under the lock the appends take.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/files.hpp"
#include "common/records.hpp"

namespace mx {

// The wall opened for reading single records; only the records shown are read.
class WallReader {
  public:
    // kCreate is the door's open, which makes a missing wall empty.
    explicit WallReader(const std::string& path, RecordFile::Mode mode = RecordFile::Mode::kCreate);
    // The number of records when the wall was opened.
    std::size_t count() const { return count_; }
    QuoteRecord Read(std::size_t number) const;
    void Close() { file_.Close(); }

  private:
    RecordFile file_;
    std::size_t count_;
};

// The newest lines of the wall and how many lines it holds in all.
struct NewestQuotes {
    std::size_t count = 0;            // records on the wall
    std::vector<QuoteRecord> quotes;  // newest first
};

// Up to wanted records from the end of the wall, newest first, counted and read under
// the wall's append lock: a line being appended is either whole in the result or not
// in it. Only those records are read. A missing wall reads as empty and is not created.
NewestQuotes ReadNewestQuotes(const std::string& path, std::size_t wanted);

}  // namespace mx
