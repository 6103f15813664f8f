// The operations a door uses from the door kit. The kit (door/kit/kit.hpp) implements
// them over the caller's line; the door's code sees only this interface.
#pragma once

#include <string>
#include <string_view>

namespace mx::kit {

// Thrown to end the program through the kit: by ExitDoor, and by the kit itself on a
// time limit, an inactivity time-out or a carrier loss inside InputField. The door's
// own exit steps are skipped; main() catches it, restores the line and exits with
// status. Door code must never catch it.
struct DoorExit {
    int status = 0;
};

class DoorKit {
  public:
    virtual ~DoorKit() = default;

    // The caller's full name as the drop file gives it ("Unknown" in local mode).
    virtual std::string CallerName() const = 0;
    // 0 plain text, 1 ANSI, 2 or more AVATAR.
    virtual int GraphicsMode() const = 0;

    // Text (CP437 bytes) at the cursor in the current colour; no line end added.
    virtual void SendText(std::string_view text) = 0;
    // As SendText, then CR LF.
    virtual void SendLine(std::string_view text) = 0;
    // Attributes reset, screen erased, cursor at row 1, column 1.
    virtual void ClearScreen() = 0;
    // Later text in these colours (foreground 0-15, background 0-7); only changes are sent.
    virtual void SetColour(int foreground, int background) = 0;
    // Row and column from 1.
    virtual void MoveCursor(int row, int column) = 0;
    // The text preceded by a cursor move such that, sent with the cursor in column 1,
    // it starts in column (80 - length) / 2.
    virtual std::string CentreText(std::string_view text) = 0;

    // The key waiting, or an empty text when none. Waits at most a short slice (about
    // 20 ms) so key loops do not spin. Runs the time-limit and inactivity checks.
    // Extended keys (arrows, function keys) come back as one key, a text longer than
    // one byte starting with ESC.
    virtual std::string PollKey() = 0;
    // The kit's one key wait: sleeps until a key comes (returned as PollKey returns it),
    // or the carrier drops (an empty text), waking only for the kit's own deadlines
    // (time limit, inactivity, the status line's clock), so an idle caller costs no
    // wake-ups. Every key wait of the door goes through it.
    virtual std::string WaitKey() = 0;
    // True once the carrier dropped (end of input, broken pipe, reset, SIGHUP).
    virtual bool CarrierLost() = 0;
    // Sends the prompt, draws a field of width blanks in the colours and lets the
    // caller type (echo while shorter than width, Backspace, Esc clears, Enter ends,
    // extended keys ignored, only printable characters taken); then restores the
    // previous colour, sends a line end and returns the text as typed.
    virtual std::string InputField(std::string_view prompt, int foreground, int background,
                                   int width) = 0;
    // Colours reset, line restored, program ended (throws DoorExit{0}).
    [[noreturn]] virtual void ExitDoor() = 0;

    virtual void SetStatusLabel(int slot, std::string_view text) = 0;
    // While on, a dropped carrier inside InputField ends the program (DoorExit).
    virtual void WatchCarrier(bool on) = 0;
    // Returns after that many ticks of 18.2 a second.
    virtual void DelayTicks(long ticks) = 0;
    virtual bool FileExists(const std::string& name) = 0;

    // Shows or hides the local console's cursor (no-op where there is none).
    virtual void ShowLocalCursor(bool on) = 0;
};

}  // namespace mx::kit
