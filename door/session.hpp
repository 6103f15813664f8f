// The state of one caller's visit and the routines every door screen shares: screen
// files, key waits, the door log, the two exits and table-driven drawing.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text_log.hpp"
#include "common/wall_view.hpp"
#include "door/kit/door_kit.hpp"

namespace mx::door {

// A failure the door cannot go on from (no configuration, say); main() shows the
// message to the caller and ends with a non-zero status.
class DoorError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The configuration values the door reads once at start.
struct Settings {
    std::string logs_path;
    int lockout_days = 14;
    std::string bbs_name;  // trailing blanks removed
    bool auto_twit = false;
    int backdrop_number = 1;  // 1 to 5
    bool multiline = false;
    std::string backdrop_file;    // "1.SCN" .. "5.SCN"
    int backdrop_background = 7;  // 7 or 6
};

// From the configuration record; a backdrop number outside 1 to 5 is taken as 1.
Settings SettingsFrom(const mx::ConfigRecord& config);

// The door log "MURALIX.LOG" under the log directory.
std::string LogPath(const Settings& settings);

// Where the door's own diagnostics go (the kit's log and stderr): never to the caller.
using Diagnostics = std::function<void(const std::string& line)>;

// Screen files and the fixed number of bytes the door sends of each.
using mx::ScreenBlockSize;

// The colour a stored number is drawn in, as every screen of the wall draws it.
using mx::ShownColour;
// The text with one blank before and one after, as the door's cells are drawn.
std::string Spaced(std::string_view text);

// A background value meaning "the backdrop's background" in draw tables.
inline constexpr int kBackdrop = -1;
// A column value meaning "centred on the row".
inline constexpr int kCentred = 0;

// One text of a screen: where, in which colours.
struct Cell {
    int row;
    int column;  // kCentred: sent from column 1 through CentreText
    int foreground;
    int background;  // kBackdrop: the backdrop background
    std::string_view text;
};

class Session {
  public:
    // dir is the wall directory (the current directory in production); every data file
    // is found there by its bare name.
    Session(kit::DoorKit& kit, const mx::Clock& clock, std::string dir = ".",
            Diagnostics diagnostics = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    kit::DoorKit& kit() { return kit_; }
    const mx::Clock& clock() const { return clock_; }
    std::string Path(std::string_view bare_name) const;

    Settings settings;
    std::string caller;  // CallerName as the kit read it

    // The caller's user record as the visit knows it, and where it was last found.
    mx::UserRecord user;
    std::size_t user_number = 0;
    bool Twitted() const { return user.twit_flag == 'Y'; }
    // Applies change to the visit's copy and to the caller's stored record. The database
    // is not held open between writes: each write locks it, opens the file now at the
    // path and finds the caller by name, so a pack by the nightly run loses nothing.
    void UpdateUser(const std::function<void(mx::UserRecord&)>& change);

    // A diagnostic for the sysop (the kit's log and stderr), never shown to the caller.
    void Diagnose(const std::string& line);

    // True once the caller has used More on the wall; only Return Back clears it.
    bool paged = false;

    // Opens "MURALIX.LOG" in the log directory; when it cannot be opened the visit goes
    // on without it, and the sysop is told why once.
    void OpenLog();
    bool LogOpen() const { return log_ != nullptr; }
    // Appends a line to the door log when it is open; a failing log is reported once
    // and dropped, so the caller's visit goes on.
    void WriteLogLine(std::string_view text);

    // ClearScreen, then the file's fixed-size block (only the file's own bytes when shorter).
    void ShowScreenFile(std::string_view screen_file);
    // Waits for Enter; other keys do nothing.
    void WaitForEnter();
    // Waits for one of the accepted keys (compared in upper case; "\r" is Enter) and
    // returns it in upper case.
    char WaitForKey(std::string_view accepted);

    void Draw(const Cell& cell);
    void Draw(std::span<const Cell> cells);
    // The colours with kBackdrop resolved.
    void SetColour(int foreground, int background);
    // Sends a text centred on its row, starting from column 1.
    void Centred(int row, std::string_view text);

    [[noreturn]] void NormalExit();
    [[noreturn]] void CarrierExit();
    // ExitDoor, which never returns.
    [[noreturn]] void LeaveThroughKit();

  private:
    void ExitUpdate();
    void DropLog(const std::exception& failure);
    kit::DoorKit& kit_;
    const mx::Clock& clock_;
    std::string dir_;
    Diagnostics diagnostics_;
    std::unique_ptr<mx::TextLog> log_;
    bool entered_ = false;  // past the look-up: an exit updates the record and the log
};

}  // namespace mx::door
