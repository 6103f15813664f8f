// The wall: the newest lines of "MURALIX.DAT" over the backdrop, nineteen a page, and
// the menu to add a line, go back to the first page, see more, or quit.
#pragma once

#include <string>
#include <string_view>

namespace mx::door {

class Session;

// How the caller left the wall (Quit and carrier loss leave the program instead).
enum class WallChoice { kAddGraffiti, kTwitNotice };

// Shows the wall from its newest line and runs its menu.
WallChoice ShowWall(Session& session);

// The author shown beside a line: the first word, the blank and the next letter.
std::string ShortAuthor(std::string_view posted_by);

}  // namespace mx::door
