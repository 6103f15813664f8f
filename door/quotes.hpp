// The wall database "MURALIX.DAT" and the export file "MURALIX.EXP": appending a line,
// and reading the wall by record number from the newest line back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/files.hpp"
#include "common/records.hpp"

namespace mx::door {

// The record of one saved line.
mx::QuoteRecord MakeQuote(std::string_view text, int colour, std::string_view posted_by,
                          std::string_view bbs_name, char author_twitted,
                          std::string_view posted_on, char continuation);

// Appends the record to the wall and then to the export file, each under its lock so
// that two nodes appending at once never take the same record number.
void AppendQuote(const std::string& wall_path, const std::string& export_path,
                 const mx::QuoteRecord& quote);

// The wall opened for reading single records; only the records shown are read.
class WallReader {
  public:
    explicit WallReader(const std::string& path);
    std::size_t count() const { return count_; }
    mx::QuoteRecord Read(std::size_t number) const;
    void Close() { file_.Close(); }

  private:
    mx::RecordFile file_;
    std::size_t count_;
};

}  // namespace mx::door
