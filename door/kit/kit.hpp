// The door kit over a caller's line: drop file, ANSI/AVATAR output, keys, time limits.
//
// A door's main() goes like this:
//
//   int main(int argc, char** argv) {
//       std::unique_ptr<mx::kit::Kit> k;
//       try {
//           k = mx::kit::StartKit(argc, argv, {"MURALIX", MURALIX_VERSION, "MXKIT.LOG"});
//       } catch (const mx::kit::KitError& e) {
//           // status 0: --help or --version, the text goes to stdout;
//           // otherwise the start failed (missing drop file, ...): the message to stderr
//           (e.status() == 0 ? std::cout : std::cerr) << e.what() << "\n";
//           return e.status();
//       }
//       try {
//           RunVisit(*k, ...);
//       } catch (const mx::kit::DoorExit& e) {
//           k->Restore();
//           return e.status;
//       }
//       k->Restore();
//   }
//
// Restore() is also run by the Kit's destructor; a terminal line is given back at exit(),
// on the signals that end the program and on a crash as well (common/terminal.hpp).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.hpp"
#include "common/keys.hpp"
#include "common/program.hpp"
#include "door/kit/charset.hpp"
#include "door/kit/door_kit.hpp"
#include "door/kit/drop_file.hpp"
#include "door/kit/emulation.hpp"
#include "door/kit/line.hpp"

namespace mx::kit {

// Exit statuses of the ways the kit ends a program by itself. A hang-up ends the visit
// as the program's own carrier exit does; 1 is left to the program's failures.
inline constexpr int kExitCarrierLost = 0;
using mx::kExitCommandLine;  // the status every program gives a command line it cannot use
inline constexpr int kExitInactivity = 3;
inline constexpr int kExitTimeLimit = 4;

// The notices sent before the kit ends the program.
inline constexpr std::string_view kTimeLimitNotice = "Your time is up. Returning you to the BBS.";
inline constexpr std::string_view kInactivityNotice =
    "Inactivity time-out. Returning you to the BBS.";

// A start that cannot go on (status > 0), or --help / --version (status 0, the text to
// print in what()).
class KitError : public std::runtime_error {
  public:
    KitError(const std::string& message, int status)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

  private:
    int status_;
};

// Monotonic time for the kit's waits and limits; tests use a clock of their own.
class MonoClock {
  public:
    virtual ~MonoClock() = default;
    virtual std::chrono::milliseconds Now() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// steady_clock and relative sleeps (safe under faketime with a real monotonic clock).
class SteadyMonoClock final : public MonoClock {
  public:
    std::chrono::milliseconds Now() override;
    void Sleep(std::chrono::milliseconds duration) override;
};

// The kit's diagnostics log, lines of date, time and text ended by CR LF: created only
// when a line is written to it. A log that cannot be written is said once on stderr.
class KitLog {
  public:
    explicit KitLog(std::string path = {}) : path_(std::move(path)) {}
    void Write(std::string_view line);
    const std::vector<std::string>& lines() const { return lines_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;  // empty: kept in memory only
    std::vector<std::string> lines_;
    bool failure_reported_ = false;
};

struct KitOptions {
    std::chrono::seconds inactivity{300};
    // The local console shows a status line (socket caller, terminal on stdout).
    bool status_line = false;
    int status_fd = -1;
    bool status_utf8 = false;
    std::string program;  // shown on the status line
    // The caller's terminal: CP437 bytes, or UTF-8 both ways (kAuto is taken as CP437
    // until AskCharset has asked).
    Charset charset = Charset::kCp437;
};

class Kit final : public DoorKit {
  public:
    Kit(CallerInfo caller, std::unique_ptr<Line> line, std::unique_ptr<MonoClock> clock,
        KitOptions options, std::shared_ptr<KitLog> log = nullptr);
    ~Kit() override;

    std::string CallerName() const override { return caller_.caller_name; }
    int GraphicsMode() const override { return caller_.graphics_mode; }
    void SendText(std::string_view text) override;
    void SendLine(std::string_view text) override;
    void ClearScreen() override;
    void SetColour(int foreground, int background) override;
    void MoveCursor(int row, int column) override;
    std::string CentreText(std::string_view text) override;
    std::string PollKey() override;
    std::string WaitKey() override;
    bool CarrierLost() override;
    std::string InputField(std::string_view prompt, int foreground, int background,
                           int width) override;
    [[noreturn]] void ExitDoor() override;
    void SetStatusLabel(int slot, std::string_view text) override;
    void WatchCarrier(bool on) override { watch_carrier_ = on; }
    void DelayTicks(long ticks) override;
    bool FileExists(const std::string& name) override;
    void ShowLocalCursor(bool on) override;

    // Colours reset and the line given back (terminal modes); safe to call twice.
    void Restore();

    // Asks the caller's terminal which charset it shows (kCharsetQuestion), waits up to
    // bound for the answer and takes the charset it shows, CP437 when none came; keys
    // typed meanwhile are kept. Plain-text callers are not asked (CP437).
    Charset AskCharset(std::chrono::milliseconds bound = kCharsetAnswerWait);
    Charset charset() const { return charset_; }

    const CallerInfo& caller() const { return caller_; }
    Emulation emulation() const { return EmulationOf(caller_.graphics_mode); }
    MonoClock& clock() { return *clock_; }
    KitLog& log() { return *log_; }
    // The labels of the status line, by slot.
    const std::vector<std::string>& status_labels() const { return labels_; }

  private:
    void Send(std::string_view bytes);
    // To the sysop's console beside a socket caller (mirror, status line, cursor).
    void SendLocal(std::string_view bytes);
    void Fill(std::chrono::milliseconds wait);
    // Bytes from the line into the key decoder, UTF-8 read back into CP437 first.
    void FeedKeys(std::string_view bytes);
    std::optional<mx::Key> TakeKey();
    std::optional<mx::Key> PollDecodedKey();
    std::optional<mx::Key> WaitDecodedKey();
    void CheckLimits();
    // The first of the time limit, the inactivity time-out and the status line's redraw.
    std::chrono::milliseconds NextDeadline() const;
    [[noreturn]] void EndWith(std::string_view notice, int status);
    void DrawStatusLine();

    CallerInfo caller_;
    const Encoder& encoder_;  // the caller's emulation
    std::unique_ptr<Line> line_;
    std::unique_ptr<MonoClock> clock_;
    KitOptions options_;
    std::shared_ptr<KitLog> log_;
    Charset charset_;
    mx::Utf8ToCp437 utf8_keys_;  // a UTF-8 caller's keys, a character split across reads
    mx::KeyDecoder keys_;        // bytes read, not yet taken as keys
    int foreground_ = -1;        // -1: not known (after a clear screen)
    int background_ = -1;
    bool watch_carrier_ = false;
    bool restored_ = false;
    std::chrono::milliseconds started_{0};
    std::chrono::milliseconds last_key_{0};
    std::chrono::milliseconds last_status_{0};
    std::vector<std::string> labels_;
};

struct StartOptions {
    std::string program;  // for --version and the status line
    std::string version;
    std::string log_name = "MXKIT.LOG";  // in the current directory
};

// The kit's part of a door's --help.
std::string KitOptionHelp();

// What the command line asks of the kit.
struct CommandLine {
    bool local = false;
    std::string drop_path;  // a file or a directory
    int node = 0;           // 0: from the drop file
    bool debug = false;
    std::chrono::seconds inactivity{300};
    Charset charset = Charset::kCp437;
    bool help = false;
    bool version = false;
};
// Throws KitError (status 1) on an option it cannot read.
CommandLine ParseCommandLine(int argc, char** argv);

// Reads the command line and the drop file, opens the caller's line (raw mode on a
// terminal), takes SIGHUP as a dropped carrier and SIGPIPE as nothing (a gone caller
// shows as EPIPE). Throws KitError.
std::unique_ptr<Kit> StartKit(int argc, char** argv, const StartOptions& options);

}  // namespace mx::kit
