// A caller's visit from start to exit: the ANSI check, configuration, title screen,
// lockout list, user record, new-user notice, log, top twits, then the wall.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "common/wall_files.hpp"
#include "door/kit/door_kit.hpp"

namespace mx::door {

class Session;

inline constexpr std::string_view kTitleScreen = kTitleScreenName;

// The label in the kit's status line.
std::string StatusLabel();

// Runs the whole visit in the wall directory dir; ends only through the kit (DoorExit)
// or with an exception carrying a failure.
// Diagnostics for the sysop go to diagnostics.
[[noreturn]] void RunVisit(kit::DoorKit& kit, const mx::Clock& clock, const std::string& dir = ".",
                           std::function<void(const std::string&)> diagnostics = {});

// The steps of a visit, one by one, for the visit and for tests.
void LoadConfiguration(Session& session);
void ShowTitle(Session& session);
bool IsLockedOut(const std::string& lockout_path, std::string_view caller);
// Finds or creates the caller's record; true when it was created now.
bool LookUpCaller(Session& session);
void ShowNewUserNotice(Session& session);
void WriteEntryLines(Session& session);

}  // namespace mx::door
