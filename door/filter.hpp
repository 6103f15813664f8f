// The bad-word filter: every entry of "MURALIX.BAD" found in a saved line is masked
// with asterisks, and with auto-twit on the author is twitted.
#pragma once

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

// Filters a line about to be saved; with auto-twit on, a hit sets the caller's twit
// flag and writes the user record. A missing list filters nothing.
void FilterLine(Session& session, std::string& text);

}  // namespace mx::door
