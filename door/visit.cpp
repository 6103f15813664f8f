/*
 * Takes a caller from the ANSI check to the wall, each step filling in the session for those after
 * it. Settings are loaded first, then the title and the lockout list come before the user record
 * is looked up, and the log is opened only after that. From there the visit circles between the
 * wall and the screen its choice asks for. It has no normal return: it ends by an exception, be it
 * the kit's exit or a failure.
 */
#include "door/visit.hpp"

#include "common/config.hpp"
#include "common/files.hpp"
#include "common/text.hpp"
#include "common/user_file.hpp"
#include "common/wall_files.hpp"
#include "door/entry.hpp"
#include "door/session.hpp"
#include "door/twit_screens.hpp"
#include "door/wall.hpp"

namespace mx::door {

namespace {

constexpr int kStatusSlot = 24;
constexpr int kTitleBackground = 7;

// The program's name in box-drawing characters, 36 to a row.
constexpr std::string_view kLogo[] = {
    "\xDA\xC4\xC2\xC4\xBF \xB3  \xB3 \xDA\xC4\xC4\xC4\xBF \xDA\xC4\xC4\xC4\xBF \xB3    "
    "\xC4\xC2\xC4 \xC0\xBF\xDA\xD9",
    "\xB3 \xB3 \xB3 \xB3  \xB3 \xC3\xC4\xC2\xC4\xD9 \xC3\xC4\xC4\xC4\xB4 \xB3     \xB3   "
    "\xC3\xB4 ",
    "\xB3   \xB3 \xC0\xC4\xC4\xD9 \xB3 \xC0\xC4\xBF \xB3   \xB3 \xC0\xC4\xC4\xC4 \xC4\xC1\xC4 "
    "\xDA\xD9\xC0\xBF",
};
// The rows are written as byte escapes, where a slip is hard to see, so their width is checked at
// compile time. Drawn from column 32, each row ends at column 67.
static_assert(kLogo[0].size() == 36 && kLogo[1].size() == 36 && kLogo[2].size() == 36);
constexpr int kLogoColours[] = {12, 9, 8};

constexpr std::string_view kNoAnsi[] = {
    "If you ain't got ANSI enabled then you can't access this door.",
    "Come back and try it when ya can afford to buy a colour monitor.",
};

constexpr std::string_view kNoticeLines[] = {
    "The Sysop has enabled the Auto Twit feature on this wall. The",
    "use of any bad language when entering any grafitti will see you",
    "Twitted, you will not be able to post anything on the wall for",
    "",  // the lockout days line
    "When MURALIX is operating in Inter-BBS mode you will also be",
    "Twitted on all connected BBS's.",
};

std::string VersionLine() {
    // The parts are joined by the compiler, so MURALIX_VERSION must be a string literal.
    return "Version " MURALIX_VERSION " for Linux";
}

}  // namespace

std::string StatusLabel() {
    return "MURALIX " MURALIX_VERSION;
}

// Turns a configuration failure into a DoorError, whose message is worded for the caller. Failures
// of other types pass through unchanged.
void LoadConfiguration(Session& session) {
    try {
        const std::string path = session.Path(mx::kWallConfigName);
        const mx::ConfigRecord config = mx::LoadConfig(path);
        session.settings = SettingsFrom(config);
    } catch (const mx::ConfigError& failure) {
        throw DoorError(std::string("The wall is not set up: ") + failure.what() +
                        ". Please tell the Sysop.");
    }
}

void ShowTitle(Session& session) {
    session.ShowScreenFile(kTitleScreen);
    for (int i = 0; i < 3; ++i) {
        session.Draw({4 + i, 32, kLogoColours[i], kTitleBackground, kLogo[i]});
    }
    // Kept in a local because the cells hold views: a temporary in the table would be gone before
    // Draw reads it.
    const std::string version = VersionLine();
    const Cell cells[] = {
        {8, 29, 11, kTitleBackground, version},
        {10, 37, 10, kTitleBackground, "Inter-BBS Grafitti Wall"},
        {20, kCentred, 15, kTitleBackground, " -=< Enter to Continue >=- "},
    };
    session.Draw(cells);
    session.WaitForEnter();
}

// A missing list reads as empty text, so nobody is locked out by it. Names are compared by the
// shared name rule, one line at a time.
bool IsLockedOut(const std::string& lockout_path, std::string_view caller) {
    for (const auto& line : mx::SplitLines(mx::ReadTextFile(lockout_path))) {
        if (mx::SameName(line, caller)) return true;
    }
    return false;
}

// Storing the number matters as much as the record: while it is 0, Session::UpdateUser changes
// only the visit's copy.
bool LookUpCaller(Session& session) {
    auto found =
        mx::FindOrCreateUser(session.Path(mx::kUserDatabaseName), session.caller, session.clock());
    session.user = std::move(found.record);
    session.user_number = found.number;
    return found.created;
}

void ShowNewUserNotice(Session& session) {
    auto& kit = session.kit();
    kit.ClearScreen();
    session.Draw({7, kCentred, 11, 0, "-=< Welcome to MURALIX >=-"});
    // Draw has left its own colour set, so the notice needs its colour chosen again before the
    // running lines.
    session.SetColour(10, 0);
    kit.MoveCursor(9, 1);
    for (auto line : kNoticeLines) {
        std::string text(line);
        // The empty entry marks the place of the sentence that depends on the settings: with 14
        // lockout days it begins "14 days, or until".
        if (text.empty()) {
            text = mx::BareNumber(session.settings.lockout_days) +
                   " days, or until the Sysop see's fit to restore your access";
        }
        kit.SendLine(kit.CentreText(text));
    }
    session.Draw({16, kCentred, 15, 0, "-=< Enter to Continue >=-"});
    session.WaitForEnter();
}

void WriteEntryLines(Session& session) {
    const auto& clock = session.clock();
    session.WriteLogLine(mx::kLogSeparator);
    session.WriteLogLine("> " + mx::Upper(session.caller) + " Entered MURALIX on " + clock.Date() +
                         " at " + clock.Time());
    if (session.user.twit_flag != 'N') session.WriteLogLine("! User has been Twit Listed");
}

void RunVisit(kit::DoorKit& kit, const mx::Clock& clock, const std::string& dir,
              std::function<void(const std::string&)> diagnostics) {
    kit.SetStatusLabel(kStatusSlot, StatusLabel());
    kit.WatchCarrier(true);
    // Checked before the session exists, so a caller without ANSI touches no file of the wall. The
    // throw covers a kit whose ExitDoor returns.
    if (kit.GraphicsMode() == 0) {
        for (auto line : kNoAnsi) kit.SendLine(line);
        kit.DelayTicks(90);
        kit.ExitDoor();
        throw kit::DoorExit{0};
    }
    Session session(kit, clock, dir, std::move(diagnostics));
    LoadConfiguration(session);
    ShowTitle(session);
    // Must come before the look-up, which would create a user record for a new caller. ShowDenied
    // does not return.
    if (IsLockedOut(session.Path(mx::kLockoutListName), session.caller)) ShowDenied(session);
    const bool created = LookUpCaller(session);
    if (created && session.settings.auto_twit) ShowNewUserNotice(session);
    // Opening the log also marks the visit as entered, so it has to follow the look-up: from here
    // an exit updates the caller's record.
    session.OpenLog();
    const std::string top_twits = session.Path(mx::kTopTwitsName);
    if (kit.FileExists(top_twits)) ShowTopTwits(session);
    WriteEntryLines(session);
    // Either choice leads back to ShowWall, which opens the wall again and so shows a line just
    // added.
    for (;;) {
        switch (ShowWall(session)) {
            case WallChoice::kAddGraffiti:
                EnterGraffiti(session);
                break;
            case WallChoice::kTwitNotice:
                ShowTwitNotice(session);
                break;
        }
    }
}

}  // namespace mx::door
