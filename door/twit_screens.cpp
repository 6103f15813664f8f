/*
 * Draws the screens that deal with twits and lockouts, using the session for colours, files and
 * keys and the kit for running lines. The list of top twits waits for Enter, while the other two
 * screens end in the shared countdown. After it the twit notice returns to its caller, but the
 * denied screen leaves the door. Record files are opened read-only here, and none is held open
 * during a wait.
 */
#include "door/twit_screens.hpp"

#include <string>

#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "door/session.hpp"

namespace mx::door {

namespace {

constexpr std::string_view kDeniedLines[] = {
    "This could be because you have persisted in posting abusive or",
    "obscene grafitti, If you think you are being unfairly treated",
    "then leave a message to the Sysop explaining your actions.",
};

// Top-twits cells: name at column 19, count at column 55, on row i + 3.
constexpr int kTwitNameColumn = 19, kTwitCountColumn = 55, kTwitFirstRow = 4;
struct TwitColours {
    int name, count;
};
constexpr TwitColours kFirstTwit{15, 12}, kOtherTwits{10, 9};

// A countdown name is the caller's by the shared name rule; a caller name longer than
// the user record's 33 characters also matches the cut name its record holds.
bool IsCountdownOf(std::string_view entry_name, std::string_view caller) {
    const std::string entry = mx::NameKey(entry_name);
    return entry == mx::NameKey(caller) || entry == mx::UserRecord::KeyOf(caller);
}

}  // namespace

// The text starts at column 28, so its three blanks fall on columns 39 to 41. Each count is drawn
// over them from column 39, and the words around it are sent just once. Nine turns of 18 ticks
// make the nine seconds; no key is read meanwhile.
void PauseCountdown(Session& session, int row) {
    auto& kit = session.kit();
    session.Draw({row, 28, 2, 0, "Pausing for   secs"});
    for (int n = 9; n >= 1; --n) {
        const std::string count = mx::NumberText(n);
        session.Draw({row, 39, 15, 0, count});
        kit.DelayTicks(18);
    }
}

void ShowDenied(Session& session) {
    auto& kit = session.kit();
    kit.ClearScreen();
    session.SetColour(11, 0);
    // From row 9 the heading, an empty line and the three lines of text run down to row 13, which
    // keeps them clear of the countdown on row 15.
    kit.MoveCursor(9, 1);
    kit.SendLine(kit.CentreText("The Sysop has denied you Access to this Grafitti Wall."));
    kit.SendLine("");
    session.SetColour(10, 0);
    for (auto line : kDeniedLines) kit.SendLine(kit.CentreText(line));
    PauseCountdown(session, 15);
    session.LeaveThroughKit();
}

void ShowTopTwits(Session& session) {
    session.ShowScreenFile(session.settings.backdrop_file);
    session.Draw({2, kCentred, 15, 1, " Muralixs Top 15 Twitted Users "});
    mx::RecordFile file(session.Path(mx::kTopTwitsName), mx::TopTwitRecord::kSize,
                        mx::RecordFile::Mode::kReadOnly);
    // The count is taken once, and the reader goes no further than that.
    const std::size_t count = file.CutCount();
    mx::RecordReader reader(file, count);
    std::string_view bytes;
    while (reader.Next(bytes)) {
        const auto record = mx::TopTwitRecord::Decode(bytes);
        // Record numbers start at 1: record 1 lands on row 1 - 1 + 4 = 4 and record 15 on row 18,
        // two above the Enter prompt.
        const int row = static_cast<int>(reader.number()) - 1 + kTwitFirstRow;
        const TwitColours colours = reader.number() == 1 ? kFirstTwit : kOtherTwits;
        // Trailing blanks go before Spaced adds its own, so the coloured cell ends one blank after
        // the name.
        const std::string name = Spaced(mx::Printable(mx::TrimRight(record.name)));
        const std::string twits = Spaced(mx::BareNumber(record.twits));
        session.Draw({row, kTwitNameColumn, colours.name, kBackdrop, name});
        session.Draw({row, kTwitCountColumn, colours.count, kBackdrop, twits});
    }
    // Closed before the wait, since a caller may sit at the prompt for as long as he likes.
    file.Close();
    session.Draw({20, kCentred, 15, kBackdrop, " -=< Enter to Continue >=- "});
    session.WaitForEnter();
}

void ShowTwitNotice(Session& session) {
    auto& kit = session.kit();
    kit.ClearScreen();
    session.SetColour(10, 0);
    kit.MoveCursor(9, 1);
    kit.SendLine(kit.CentreText("Your Name Has Been Automatically Added To The TWIT "));
    kit.SendLine(kit.CentreText("List For Inapropriate Use Of This Grafitti Wall"));
    // Row 13 leaves two empty rows under the two lines of the notice. The days line falls on row
    // 12, so the pause then moves to row 15 and the gap stays the same.
    int pause_row = 13;
    const std::string countdown = session.Path(mx::kCountdownName);
    // Without a countdown file, or without an entry for the caller, the notice is shown with no
    // days line.
    if (kit.FileExists(countdown)) {
        mx::RecordFile file(countdown, mx::TwitCountdownRecord::kSize,
                            mx::RecordFile::Mode::kReadOnly);
        mx::RecordReader reader(file, file.CutCount());
        std::string_view bytes;
        while (reader.Next(bytes)) {
            const auto entry = mx::TwitCountdownRecord::Decode(bytes);
            if (!IsCountdownOf(entry.name, session.caller)) continue;
            kit.SendLine("");
            session.SetColour(11, 0);
            kit.SendLine(kit.CentreText("You have " + mx::BareNumber(entry.days_left) +
                                        " days remaining before access is restored."));
            pause_row = 15;
            // The first matching entry decides; a later one for the same name is not looked at.
            break;
        }
    }
    PauseCountdown(session, pause_row);
}

}  // namespace mx::door
