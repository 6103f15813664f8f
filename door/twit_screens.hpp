// The screens about twits and lockouts: denied access, the top twits, the twit notice,
// and the nine-second pause two of them share.
#pragma once

#include <string_view>

namespace mx::door {

class Session;

// The denied-access screen, then the exit through the kit. Touches no file.
[[noreturn]] void ShowDenied(Session& session);
// The list of "MURALIX.TTT" over the backdrop; returns on Enter.
void ShowTopTwits(Session& session);
// The notice for a twitted caller who tried to post, with the days left when the
// countdown file knows them; returns to the wall after the pause.
void ShowTwitNotice(Session& session);
// "Pausing for n secs", counting 9 down to 1 at the row.
void PauseCountdown(Session& session, int row);

}  // namespace mx::door
