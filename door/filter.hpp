// The bad-word filter: every entry of "MURALIX.BAD" found in a saved line is masked
// with asterisks, and with auto-twit on the author is twitted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mx::door {

class Session;

// The entries of the list in file order. Empty and all-blank lines are left out: as a
// lone blank they would match every line.
std::vector<std::string> ReadBadWords(const std::string& path);

// Masks every entry found in text (in place, length kept); returns the number of hits.
// An entry matches where it is followed by a blank or the end of the text, in any
// letter case; its letters and inner blanks become asterisks.
int MaskBadWords(std::string& text, const std::vector<std::string>& entries);

// Filters the lines of one post about to be saved, reading the list once for them all
// (at the first line). With auto-twit on, a line with a hit sets the caller's twit flag
// and writes the user record. A missing list filters nothing.
class PostFilter {
  public:
    explicit PostFilter(Session& session) : session_(session) {}
    void FilterLine(std::string& text);

  private:
    Session& session_;
    std::optional<std::vector<std::string>> entries_;
};

}  // namespace mx::door
