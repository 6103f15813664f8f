// Graffiti entry: one line, or up to three with multi-line on; the colour choice, the
// preview, and saving through the filter to the wall and the export file.
#pragma once

#include <array>
#include <string>

namespace mx::door {

class Session;

// Takes a post from the caller; every way out returns to the wall.
void EnterGraffiti(Session& session);

// How many lines of a multi-line post count (0 when the post is too short): lines of
// one character count as empty, and line 1 alone needs 10 characters.
int CountedLines(const std::array<std::string, 3>& lines);

// The preview text of one line of a multi-line post: 62 characters with the line as
// typed placed about the middle.
std::string MultiLinePreview(const std::string& line);

}  // namespace mx::door
