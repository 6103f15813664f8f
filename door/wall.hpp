// The wall: the newest lines of "MURALIX.DAT" over the backdrop, nineteen a page, and
// the menu to add a line, go back to the first page, see more, or quit.
#pragma once

#include <string>
#include <string_view>

#include "common/wall_view.hpp"

namespace mx::door {

class Session;

// How the caller left the wall (Quit and carrier loss leave the program instead).
enum class WallChoice { kAddGraffiti, kTwitNotice };

// Shows the wall from its newest line and runs its menu.
WallChoice ShowWall(Session& session);

// The author shown beside a post.
using mx::ShortAuthor;

}  // namespace mx::door
