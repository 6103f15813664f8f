// The caller's line: bytes in and out, and whether the carrier is still there. The kit
// decodes keys and encodes screens above it; a line only moves bytes.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace mx::kit {

class Line {
  public:
    virtual ~Line() = default;
    // Appends to out what arrives within wait (at once when bytes are waiting). Marks the
    // carrier lost on end of input, a reset or a hang-up.
    virtual void Read(std::string& out, std::chrono::milliseconds wait) = 0;
    // Sends all the bytes (a broken pipe or reset marks the carrier lost).
    virtual void Write(std::string_view bytes) = 0;
    virtual bool Lost() const = 0;
    // What the line asks of the caller's side when a session begins (a telnet socket:
    // character mode); the kit's start-up calls it once, before the first screen.
    virtual void Start() {}
    // Puts the line back as it was found (terminal modes); safe to call twice.
    virtual void Restore() {}
};

// stdio: keys from in_fd, output to out_fd, raw bytes both ways. When in_fd is a
// terminal it is switched to raw mode until Restore. utf8_out: CP437 above 127 is
// sent as UTF-8 (the local console); UTF-8 keys are turned back into CP437.
std::unique_ptr<Line> MakeStdioLine(int in_fd, int out_fd, bool utf8_out = false);

// An inherited telnet socket (door/kit/telnet.hpp): IAC commands taken out of the input
// (also when split across reads) and answered, 0xFF doubled on output, character mode
// asked for at Start; the socket's flags are left as found. local_keys_fd
// (-1: none) is the sysop's keyboard, read beside the caller (raw mode on a terminal).
std::unique_ptr<Line> MakeSocketLine(int fd, int local_keys_fd = -1, bool local_utf8 = false);

// True when fd is an open socket.
bool IsSocket(int fd);
// True when a caller can be on fd: a terminal, a pipe or a socket (not a file, /dev/null
// or a closed descriptor).
bool CanCarryCaller(int fd);

// Set from the SIGHUP handler: every line reports the carrier lost once it is set, and
// a line waiting in Read wakes at once when PrepareHangupWake ran before.
void NoteHangup();
bool HangupSeen();
// Makes the wake-up NoteHangup gives a waiting line (a pipe every Read polls beside the
// caller); call once before the handler is installed.
void PrepareHangupWake();

}  // namespace mx::kit
