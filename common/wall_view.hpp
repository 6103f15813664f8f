// How a line of the wall is shown, the same wherever it is shown (the door's screen, the
// board's web page): the backdrop a configuration names and its background, the author's
// short name beside a post, and the colour a stored number is drawn in.
#pragma once

#include <string>
#include <string_view>

namespace mx {

struct Backdrop {
    int number;             // 1 to 5
    std::string_view file;  // "1.SCN" .. "5.SCN"
    int background;         // the PC background the wall's lines are drawn on
    bool shows_names;       // the author's short name beside the first line of a post
};

// The backdrop the configuration's number names; a number outside 1 to 5 is taken as 1.
const Backdrop& BackdropFor(int backdrop_number);

// The author shown beside a post: the first word, the blank and the next letter; a
// name of one word whole. Trailing blanks are removed first.
std::string ShortAuthor(std::string_view posted_by);

// A stored colour as it may be drawn: 0 to 15, anything else 7.
int ShownColour(int colour);

}  // namespace mx
