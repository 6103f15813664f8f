// Drop files: what the BBS tells the door about the caller, read from the file it
// wrote. The kind is known by the file name (any case).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mx::kit {

enum class LineKind {
    kLocal,   // the console is the caller (no drop file, or /LOCAL)
    kStdio,   // the caller is on stdin/stdout
    kSocket,  // an inherited telnet socket
};

// The caller's facts from the drop file: who, which terminal, how long, which line.
struct CallerInfo {
    std::string kind;  // "DOOR32.SYS", "DORINFO", ... ("LOCAL" in local mode)
    std::string caller_name = "Unknown";
    int graphics_mode = 1;  // 0 plain, 1 ANSI, 2 AVATAR
    int minutes_left = 30;
    int node = 1;
    LineKind line = LineKind::kLocal;
    int socket_fd = -1;
    // A COM port the drop file names for a remote caller ("COM2"; empty when it names
    // none or a local one), and where it stands ("path: line 4 (COM port)"). On Linux
    // hosts write port numbers for doors they run on stdio, so the kit decides at start
    // whether it really means a serial line (ResolveSerialPort).
    std::string serial_port;
    std::string serial_where;
    // Every field read, as "name" = "value", for the --debug dump.
    std::vector<std::pair<std::string, std::string>> fields;
    // Things the host wrote wrong that were worked around (for the kit's log).
    std::vector<std::string> warnings;
};

// A drop file that cannot be used; the message names the file (and the line).
class DropFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The caller of local mode: "Unknown", ANSI, 30 minutes.
CallerInfo LocalCallerInfo();

// The drop-file kind of a file name ("DOOR32.SYS", "DORINFO", "DOOR.SYS", "INFO.BBS",
// "CALLINFO.BBS", "SFDOORS.DAT", "CHAIN.TXT", "PCBOARD.SYS", "DOBBS.BAT"), or "" when
// the name is not one of them.
std::string DropFileKind(const std::string& file_name);

// The path of a known drop file: path itself when it is a file of a known kind, the
// first known drop file inside it when it is a directory (DOOR32.SYS first; of several
// DORINFOx.DEF the one of node, when given). Empty when there is none.
std::string FindDropFile(const std::string& path, int node = 0);

// Reads the drop file at path (a file of a known kind). Throws DropFileError.
CallerInfo ReadDropFile(const std::string& path);
// The same from bytes already read (kind from the file name in path).
CallerInfo ParseDropFile(const std::string& path, const std::string& bytes);

// A named COM port is taken as the host's leftover when the caller can be on stdin
// (a terminal, a pipe or a socket): stdio, with a warning. Otherwise it is a real serial
// line, which the kit does not drive: DropFileError naming the file and the line.
void ResolveSerialPort(CallerInfo& caller, bool stdin_carries_caller);

// Minutes as hosts write them, made sane: a value above a day is taken as seconds; a
// real limit of a few minutes is kept, up to kMaxMinutes; none at all (zero or less)
// gives kNoTimeMinutes.
inline constexpr int kNoTimeMinutes = 5;
inline constexpr int kMaxMinutes = 480;
int SaneMinutes(long minutes, std::vector<std::string>* warnings = nullptr);
// The same for a seconds field (already a different unit: no second guess); part of a
// minute left counts as one.
int SaneMinutesFromSeconds(long seconds, std::vector<std::string>* warnings = nullptr);

}  // namespace mx::kit
