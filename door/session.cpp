/*
 * Carries one caller's visit through the kit: screens and cells go out, keys come back, and the
 * user record and door log are kept up on the way. Draw resolves its colours through SetColour,
 * and WaitForKey is where a lost carrier ends the visit. An empty log_ means the visit runs
 * without a log; entered_, set by OpenLog, decides whether a dropped call still updates the
 * record. Both exits end in LeaveThroughKit.
 */
#include "door/session.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "common/text.hpp"
#include "common/user_file.hpp"
#include "common/wall_files.hpp"
#include "common/wall_view.hpp"

namespace mx::door {

namespace {

constexpr std::string_view kExitedLine = " Exited MURALIX at ";

}  // namespace

Settings SettingsFrom(const mx::ConfigRecord& config) {
    Settings s;
    s.logs_path = mx::TrimRight(config.logs_path);
    s.lockout_days = config.lockout_days;
    s.bbs_name = mx::TrimRight(config.bbs_name);
    s.auto_twit = mx::FlagIsNotOff(config.auto_twit_flag);
    s.multiline = mx::FlagIsOn(config.multiline_flag);
    // Number, file and background all come from the chosen backdrop, so the three agree even when
    // the configured number is out of range.
    const mx::Backdrop& chosen = mx::BackdropFor(config.backdrop_number);
    s.backdrop_number = chosen.number;
    s.backdrop_file = std::string(chosen.file);
    s.backdrop_background = chosen.background;
    return s;
}

std::string Spaced(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += ' ';
    out += text;
    out += ' ';
    return out;
}

// caller is declared before kit_ and so is set first: it must read the parameter, not the member.
// The kit and the clock are held by reference and must outlive the session.
Session::Session(kit::DoorKit& kit, const mx::Clock& clock, std::string dir,
                 Diagnostics diagnostics)
    : caller(kit.CallerName()),
      kit_(kit),
      clock_(clock),
      dir_(std::move(dir)),
      diagnostics_(std::move(diagnostics)) {}

Session::~Session() = default;

std::string Session::Path(std::string_view bare_name) const {
    return mx::FilePath(dir_, bare_name);
}

// The visit's copy changes first, so Twitted() follows even when nothing is stored; number 0 means
// no record was looked up. change is handed on for the stored record too, so it should set values
// fixed beforehand, as ExitUpdate does.
void Session::UpdateUser(const std::function<void(mx::UserRecord&)>& change) {
    change(user);
    if (user_number == 0) return;
    const std::size_t at = mx::UpdateUser(Path(mx::kUserDatabaseName), caller, change, user_number);
    if (at != 0) user_number = at;
}

void Session::Diagnose(const std::string& line) {
    if (diagnostics_) diagnostics_(line);
}

std::string LogPath(const Settings& settings) {
    return mx::WallLogPath(settings.logs_path);
}

void Session::OpenLog() {
    // Set before the try: a log that fails to open must not keep the exit from updating the user
    // record.
    entered_ = true;
    try {
        log_ = std::make_unique<mx::TextLog>(LogPath(settings));
    } catch (const mx::FileError& failure) {
        DropLog(failure);
    }
}

void Session::WriteLogLine(std::string_view text) {
    if (!log_) return;
    try {
        log_->Write(text);
    } catch (const mx::FileError& failure) {
        DropLog(failure);
    }
}

void Session::DropLog(const std::exception& failure) {
    log_.reset();
    Diagnose(std::string("the visit goes on without its log: ") + failure.what());
}

void Session::ShowScreenFile(std::string_view screen_file) {
    kit_.ClearScreen();
    std::string bytes;
    try {
        bytes = mx::ReadTextFile(Path(screen_file));  // a missing screen reads as empty
    } catch (const mx::FileError& failure) {
        // A screen is decoration: the visit goes on over the cleared screen.
        Diagnose(failure.what());
        return;
    }
    bytes.resize(std::min(bytes.size(), ScreenBlockSize(screen_file)));
    kit_.SendText(bytes);
}

void Session::WaitForEnter() {
    WaitForKey("\r");
}

// The carrier is tested before the key, so a dropped line leaves the loop. Keys of no byte or of
// several are passed over. accepted must be in upper case: 'q' becomes 'Q' and is found in "ARMQ".
char Session::WaitForKey(std::string_view accepted) {
    for (;;) {
        std::string key = kit_.WaitKey();
        if (kit_.CarrierLost()) CarrierExit();
        if (key.size() != 1) continue;
        char k = mx::Upper(key)[0];
        if (accepted.find(k) != std::string_view::npos) return k;
    }
}

void Session::SetColour(int foreground, int background) {
    kit_.SetColour(foreground, background == kBackdrop ? settings.backdrop_background : background);
}

void Session::Centred(int row, std::string_view text) {
    kit_.MoveCursor(row, 1);
    kit_.SendText(kit_.CentreText(text));
}

void Session::Draw(const Cell& cell) {
    SetColour(cell.foreground, cell.background);
    if (cell.column == kCentred) {
        Centred(cell.row, cell.text);
    } else {
        kit_.MoveCursor(cell.row, cell.column);
        kit_.SendText(cell.text);
    }
}

void Session::Draw(std::span<const Cell> cells) {
    for (const auto& cell : cells) Draw(cell);
}

void Session::ExitUpdate() {
    const std::string last_time = clock_.ShortTime();
    const std::string last_date = clock_.Date();
    UpdateUser([&](mx::UserRecord& record) {
        record.name = caller;
        record.last_time = last_time;
        record.last_date = last_date;
    });
    WriteLogLine("> " + mx::Upper(caller) + std::string(kExitedLine) + clock_.Time());
    if (log_) {
        // Closed explicitly, so that a failure at the very end still reaches the sysop through
        // DropLog.
        try {
            log_->Close();
        } catch (const mx::FileError& failure) {
            DropLog(failure);
        }
    }
    log_.reset();
}

void Session::NormalExit() {
    kit_.ClearScreen();
    // Named because the cell below keeps only a view of the text.
    const std::string returning = "Returning You To " + mx::Printable(settings.bbs_name);
    const Cell cells[] = {
        {8, kCentred, 10, 0, "Thank You For Using MURALIX"},
        {9, kCentred, 14, 0, returning},
    };
    Draw(cells);
    kit_.DelayTicks(36);
    ExitUpdate();
    LeaveThroughKit();
}

// WaitForKey comes here once the line is gone, so nothing is drawn and no farewell pause is made.
void Session::CarrierExit() {
    // Before the log is opened (title screen, new-user notice) nothing is written.
    if (entered_) ExitUpdate();
    LeaveThroughKit();
}

void Session::LeaveThroughKit() {
    kit_.ExitDoor();
    throw kit::DoorExit{0};  // only reached with a kit whose ExitDoor returned
}

}  // namespace mx::door
