// The log viewer: one of the two logs, a page at a time, then the offer to delete it.
#pragma once

#include <optional>
#include <string>

#include "setup/tools.hpp"

namespace mx::setup {

inline constexpr int kLogPageLines = 22;

// A text file read one line at a time; lines end with CR LF, LF or CR (the ends
// removed). The file is read as it grows, so lines a program appends meanwhile come too.
class TextLineReader {
  public:
    explicit TextLineReader(std::string path);
    ~TextLineReader();
    TextLineReader(const TextLineReader&) = delete;
    TextLineReader& operator=(const TextLineReader&) = delete;

    // The next line, or nothing at the end of the file.
    std::optional<std::string> Next();
    // True when no line is left (reads ahead to know).
    bool AtEnd();
    void Close();

  private:
    bool Fill();
    std::string path_;
    int fd_ = -1;
    std::string buffer_;
    std::size_t start_ = 0;
    bool after_cr_ = false;  // a LF right after a CR ends nothing
    bool eof_ = false;
};

}  // namespace mx::setup
