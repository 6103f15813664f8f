// Drop-file readers, one per kind, over a small line reader that names the file and
// the line in every failure.
#include "door/kit/drop_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "common/files.hpp"
#include "common/text.hpp"

namespace mx::kit {

namespace {

namespace fs = std::filesystem;

std::string BaseName(const std::string& path) {
    return fs::path(path).filename().string();
}

// Control bytes never belong in a name that ends up in files and on screens.
std::string CleanName(std::string_view raw) {
    std::string name;
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        // The cast matters where char is signed: without it, bytes from 128 up would compare as
        // negative and CP437 accented letters would vanish from names.
        if (b >= 32 && b != 127) name += c;
    }
    return mx::Trim(name);
}

// [sign]digits[.digits], blanks around allowed.
bool IsNumber(std::string_view text) {
    const std::string t = mx::Trim(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    const std::size_t digits_from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    // At least one digit must come before the point: "5." passes, ".5" and an empty text do not.
    if (i == digits_from) return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    }
    // Anything left over makes it no number, so "57600,N" is refused as a whole.
    return i == t.size();
}

// Clamps before the cast, because converting a double that does not fit in a long is undefined;
// one billion fits even a 32-bit long. Fractions are cut toward zero. The callers here check
// IsNumber first.
long ToLong(std::string_view text) {
    const double v = mx::ReadDecimal(mx::Trim(text));
    if (v > 1e9) return 1000000000L;
    if (v < -1e9) return -1000000000L;
    return static_cast<long>(std::trunc(v));
}

// The lines of a text drop file (CR LF, LF or CR ends), each with trailing CR and
// blanks removed. Every field taken is recorded for the --debug dump.
class Fields {
  public:
    Fields(const std::string& path, std::string_view bytes, CallerInfo& caller)
        : path_(path), caller_(caller) {
        std::string line;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\r' || c == '\n') {
                lines_.push_back(mx::TrimRight(line));
                line.clear();
                // CR LF is one line end. Counted as two, it would add an empty line after every
                // real one and shift each field number the readers rely on.
                if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            } else {
                line += c;
            }
        }
        // A last line without a line end still counts, while a file that ends in one gets no extra
        // empty line.
        if (!line.empty()) lines_.push_back(mx::TrimRight(line));
    }

    int count() const { return static_cast<int>(lines_.size()); }
    // Lines are numbered from 1, as in the readers and the error messages; lines_ itself starts at
    // 0.
    bool Has(int n) const { return n >= 1 && n <= count(); }

    [[noreturn]] void Fail(int n, std::string_view what, const std::string& problem) const {
        throw DropFileError(path_ + ": line " + std::to_string(n) + " (" + std::string(what) +
                            ") " + problem);
    }

    // Demands that the line exists, not that it holds anything: an empty line comes back as an
    // empty text. Number, Choice and NameOrFail then refuse it where a value is needed.
    std::string Text(int n, std::string_view what) {
        if (!Has(n))
            Fail(n, what, "is missing: the file ends after line " + std::to_string(count()));
        return Note(n, what, mx::Trim(lines_[n - 1]));
    }
    // For lines a host may leave out. A missing one gives an empty text and is not recorded.
    std::string Optional(int n, std::string_view what) {
        return Has(n) ? Note(n, what, mx::Trim(lines_[n - 1])) : std::string();
    }
    long Number(int n, std::string_view what) {
        const std::string t = Text(n, what);
        if (!IsNumber(t)) Fail(n, what, "is not a number: \"" + t + "\"");
        return ToLong(t);
    }
    // One of the listed words (any case); its index in the list.
    int Choice(int n, std::string_view what, std::initializer_list<std::string_view> words) {
        // The input is upper-cased but the listed words are not, so they must be given in
        // capitals. Their order counts too: several readers store the index directly as graphics
        // mode, with 0 for plain text and 1 for ANSI.
        const std::string t = mx::Upper(Text(n, what));
        int i = 0;
        for (std::string_view w : words) {
            if (t == w) return i;
            ++i;
        }
        std::string list;
        for (std::string_view w : words) list += (list.empty() ? "" : ", ") + std::string(w);
        Fail(n, what, "is \"" + t + "\", not one of " + list);
    }
    // "COMn" or "COMn:" (n from 0); the port number.
    long ComPort(int n, std::string_view what) {
        std::string t = mx::Upper(Text(n, what));
        if (!t.empty() && t.back() == ':') t.pop_back();
        // The prefix test must come first: it ensures there are three characters, and substr(3) on
        // a shorter text would throw std::out_of_range instead of a DropFileError. "COM2:" has
        // lost its colon by now and gives 2.
        if (t.rfind("COM", 0) != 0 || !IsNumber(t.substr(3)) || t.size() == 3)
            Fail(n, what, "is \"" + t + "\", not a COM port");
        return ToLong(t.substr(3));
    }
    // A remote caller's COM port: decided on at start (ResolveSerialPort).
    void Serial(int n, std::string_view what, const std::string& port) const {
        caller_.serial_port = port;
        // The place is kept as text because ResolveSerialPort needs it for its message and gets
        // only the CallerInfo.
        caller_.serial_where =
            path_ + ": line " + std::to_string(n) + " (" + std::string(what) + ")";
    }

  private:
    std::string Note(int n, std::string_view what, std::string value) {
        caller_.fields.emplace_back("line " + std::to_string(n) + " (" + std::string(what) + ")",
                                    value);
        return value;
    }

    std::string path_;
    // Filled in while reading, so the CallerInfo must outlive this object; ParseDropFile declares
    // it first.
    CallerInfo& caller_;
    std::vector<std::string> lines_;
};

// The name is cleaned before the test, so one made up of control bytes and blanks counts as empty.
// The line number serves only the message.
std::string NameOrFail(Fields& f, int line, std::string_view what, std::string_view raw) {
    std::string name = CleanName(raw);
    if (name.empty()) f.Fail(line, what, "is empty: no caller name");
    return name;
}

void SetMinutes(CallerInfo& s, long minutes) {
    s.minutes_left = SaneMinutes(minutes, &s.warnings);
}

void ReadDorinfo(const std::string& path, Fields& f, CallerInfo& s) {
    const long port = f.ComPort(4, "COM port");
    const std::string baud_line = f.Text(5, "line setting");
    // Takes what stands before the first blank or comma: "57600 BAUD,N,8,1" gives "57600". With
    // neither present the whole line is taken.
    const std::string rate = baud_line.substr(0, baud_line.find_first_of(" ,"));
    if (!IsNumber(rate)) f.Fail(5, "line setting", "does not start with a rate: \"" + rate + "\"");
    const std::string first = f.Text(7, "caller's first name");
    const std::string last = f.Text(8, "caller's last name");
    s.caller_name =
        NameOrFail(f, 7, "caller's first name", last.empty() ? first : first + " " + last);
    const long graphics = f.Number(10, "graphics");
    // Both 1 and 2 become ANSI. Passing 2 through would select AVATAR, which is what 2 means to
    // the kit.
    s.graphics_mode = (graphics == 1 || graphics == 2) ? 1 : 0;
    SetMinutes(s, f.Number(12, "minutes left"));
    // A port of 0 or a rate of 0 means no serial line, so there is nothing for ResolveSerialPort
    // to judge.
    if (port != 0 && ToLong(rate) != 0) f.Serial(4, "COM port", "COM" + std::to_string(port));
    s.line = LineKind::kStdio;
    // DropFileKind accepted this name only at 12 characters, so index 7 exists: DORINFO3.DEF gives
    // node 3. A letter or 0 there leaves the node as it was.
    const char n = BaseName(path)[7];
    if (n >= '1' && n <= '9') s.node = n - '0';
}

void ReadDoorSys(const std::string&, Fields& f, CallerInfo& s) {
    const std::string first = mx::Upper(f.Text(1, "COM port"));
    if (first.rfind("COM", 0) != 0 || first.size() < 4 || first[3] < '0' || first[3] > '9') {
        // the short form: name, port, rate, minutes, G or M
        s.caller_name = NameOrFail(f, 1, "caller's name", f.Text(1, "caller's name"));
        const long port = f.Number(2, "port");
        f.Number(3, "rate");
        SetMinutes(s, f.Number(4, "minutes left"));
        s.graphics_mode = f.Choice(5, "graphics", {"M", "G"});
        if (port != 0) f.Serial(2, "port", "COM" + std::to_string(port));
        s.line = LineKind::kStdio;
        return;
    }
    const long port = f.ComPort(1, "COM port");
    const std::string rate = f.Text(2, "rate");
    const long node = f.Number(4, "node");
    s.caller_name = NameOrFail(f, 10, "caller's name", f.Text(10, "caller's name"));
    SetMinutes(s, f.Number(19, "minutes left"));
    const int g = f.Choice(20, "graphics", {"GR", "NG", "7E", "RIP"});
    // GR and RIP give ANSI, NG and 7E plain text; the indexes follow the order of the list above.
    s.graphics_mode = (g == 0 || g == 3) ? 1 : 0;
    // Only a rate that reads as 0 rules out the serial line. One that is not a number still counts
    // as remote.
    if (port != 0 && !(IsNumber(rate) && ToLong(rate) == 0))  // rate 0: a local login
        f.Serial(1, "COM port", "COM" + std::to_string(port));
    s.line = LineKind::kStdio;
    if (node > 0) s.node = static_cast<int>(node);
}

void ReadDoor32(const std::string&, Fields& f, CallerInfo& s) {
    const long type = f.Number(1, "comm type");
    // only a socket needs the handle: for stdio hosts leave anything there
    long handle = -1;
    // Number would reject a handle line that is not numeric, so it is used for sockets only. The
    // line must be present either way.
    if (type == 2)
        handle = f.Number(2, "comm handle");
    else
        f.Text(2, "comm handle");
    std::string name = CleanName(f.Text(6, "caller's real name"));
    if (name.empty()) name = f.Text(7, "caller's handle");
    s.caller_name = NameOrFail(f, 6, "caller's real name", name);
    SetMinutes(s, f.Number(9, "minutes left"));
    const long emulation = f.Number(10, "emulation");
    // Only emulation 2 becomes AVATAR; 1, 3 and 4 count as ANSI, and other values as plain text.
    s.graphics_mode = emulation == 2                                         ? 2
                      : (emulation == 1 || emulation == 3 || emulation == 4) ? 1
                                                                             : 0;
    const long node = f.Number(11, "node");
    if (node > 0) s.node = static_cast<int>(node);
    // Refused only after the other fields are read, so a missing or malformed one among them is
    // reported first.
    if (type == 1) f.Fail(1, "comm type", "is 1, a serial line: serial lines are not supported");
    if (type == 2) {
        s.line = LineKind::kSocket;
        s.socket_fd = static_cast<int>(handle);
    } else {
        // An unknown type is no error: the caller gets a warning and the stdio line.
        if (type != 0)
            s.warnings.push_back("DOOR32.SYS comm type " + std::to_string(type) +
                                 " is not known; using stdin/stdout");
        s.line = LineKind::kStdio;
    }
}

void ReadCallinfo(const std::string&, Fields& f, CallerInfo& s) {
    s.caller_name = NameOrFail(f, 1, "caller's name", f.Text(1, "caller's name"));
    const std::string baud_code = f.Text(2, "baud code");
    SetMinutes(s, f.Number(5, "minutes left"));
    s.graphics_mode = f.Choice(6, "colour", {"MONO", "COLOR"});
    bool local = baud_code == "5";
    if (f.Has(28)) local = f.Choice(28, "local or remote", {"REMOTE", "LOCAL"}) == 1;
    if (const std::string node = f.Optional(35, "node"); IsNumber(node) && ToLong(node) > 0)
        s.node = static_cast<int>(ToLong(node));
    if (!local) {
        std::string port = mx::Upper(f.Optional(29, "COM port"));
        if (port.rfind("COM", 0) == 0) port = port.substr(3);
        // "COM2" and "2" both give COM2, and 0 means no port. A missing or unreadable port still
        // marks a remote caller and is noted as "COM?", so that ResolveSerialPort gets to decide
        // on it.
        if (!IsNumber(port) || ToLong(port) != 0)
            f.Serial(29, "COM port", "COM" + (IsNumber(port) ? std::to_string(ToLong(port)) : "?"));
    }
    s.line = LineKind::kStdio;
}

void ReadSfdoors(const std::string&, Fields& f, CallerInfo& s) {
    s.caller_name = NameOrFail(f, 2, "caller's name", f.Text(2, "caller's name"));
    const long baud = f.Number(5, "baud rate");
    const long port = f.Number(6, "comm port");
    SetMinutes(s, f.Number(7, "minutes left"));
    s.graphics_mode = f.Choice(10, "ANSI", {"FALSE", "TRUE"});
    if (f.Has(24)) {
        const std::string node = f.Optional(24, "node");
        if (IsNumber(node) && ToLong(node) > 0) s.node = static_cast<int>(ToLong(node));
    }
    // Either value being 0 means no serial line.
    if (baud != 0 && port != 0) f.Serial(6, "comm port", "COM" + std::to_string(port));
    s.line = LineKind::kStdio;
}

void ReadChain(const std::string&, Fields& f, CallerInfo& s) {
    const std::string alias = f.Text(2, "caller's alias");
    const std::string real = CleanName(f.Text(3, "caller's real name"));
    s.caller_name = NameOrFail(f, 3, "caller's real name", real.empty() ? alias : real);
    s.graphics_mode = f.Choice(14, "ANSI", {"0", "1"});
    const int remote = f.Choice(15, "remote", {"0", "1"});
    s.minutes_left = SaneMinutesFromSeconds(f.Number(16, "seconds left"), &s.warnings);
    const bool local = remote == 0 || mx::Upper(f.Optional(20, "baud")) == "KB";
    if (!local) {
        const std::string port = f.Optional(21, "COM port");
        if (!IsNumber(port) || ToLong(port) != 0)
            f.Serial(21, "COM port", "COM" + (IsNumber(port) ? std::to_string(ToLong(port)) : "?"));
    }
    s.line = LineKind::kStdio;
}

void ReadDobbs(const std::string& path, Fields& f, CallerInfo& s) {
    for (int n = 1; n <= f.count(); ++n) {
        std::istringstream words(f.Optional(n, "command"));
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // Matches the start of a word in any case, so "exebbs.bat" is found too. The first line
        // with such a word is used and later ones are not read.
        auto at = std::find_if(w.begin(), w.end(), [](const std::string& x) {
            return mx::Upper(x).rfind("EXEBBS", 0) == 0;
        });
        if (at == w.end()) continue;
        const std::size_t i = at - w.begin();
        // The three arguments sit at i + 1 to i + 3, so this test has to come before they are
        // indexed.
        if (w.size() < i + 4) f.Fail(n, "EXEBBS call", "needs a rate, a COM port and the minutes");
        for (std::size_t k = 1; k <= 3; ++k)
            if (!IsNumber(w[i + k]))
                f.Fail(n, "EXEBBS call", "has \"" + w[i + k] + "\" where a number belongs");
        s.fields.emplace_back("connect rate", w[i + 1]);
        s.fields.emplace_back("COM port", w[i + 2]);
        s.fields.emplace_back("minutes to the next event", w[i + 3]);
        SetMinutes(s, ToLong(w[i + 3]));
        const long port = ToLong(w[i + 2]);
        if (port != 0 && ToLong(w[i + 1]) != 0)
            f.Serial(n, "EXEBBS call", "COM" + std::to_string(port));
        // The call is read for a rate, a port and minutes only, so the name is a fixed text and
        // ANSI is assumed.
        s.caller_name = "Unknown";
        s.graphics_mode = 1;
        s.line = LineKind::kStdio;
        return;
    }
    throw DropFileError(path + ": no line calls EXEBBS");
}

// Works on raw bytes at fixed offsets instead of lines, which is why it does not take Fields and
// has no reader in kKinds.
void ReadPcboard(const std::string& path, const std::string& bytes, CallerInfo& s) {
    auto fail = [&](int offset, const std::string& what, const std::string& problem) {
        throw DropFileError(path + ": byte offset " + std::to_string(offset) + " (" + what + ") " +
                            problem);
    };
    // Every fixed offset used below lies under 128, so this one test covers them all; only byte
    // 128 needs its own.
    if (bytes.size() < 128)
        throw DropFileError(path + ": only " + std::to_string(bytes.size()) +
                            " bytes, a PCBOARD.SYS record has at least 128");
    auto field = [&](int offset, int width, const char* what) {
        std::string v = mx::Trim(bytes.substr(offset, width));
        s.fields.emplace_back("offset " + std::to_string(offset) + " (" + what + ")", v);
        return v;
    };
    const std::string name = CleanName(field(84, 25, "caller's name"));
    if (name.empty()) fail(84, "caller's name", "is empty: no caller name");
    s.caller_name = name;
    const char g = bytes[11];
    int graphics = -1;
    if (bytes.size() > 128) {
        const char u = bytes[128];
        // Accepts the flag as a binary value or as a digit. Any other value leaves graphics at -1,
        // and the letter at offset 11 decides.
        if (u == 1 || u == '1') graphics = 1;
        if (u == 0 || u == '0') graphics = 0;
    }
    if (graphics < 0) {
        if (g == 'Y' || g == 'y')
            graphics = 1;
        else if (g == 'N' || g == 'n' || g == '7')
            graphics = 0;
        else
            fail(11, "graphics", "is not Y, N or 7");
    }
    s.graphics_mode = graphics;
    // A signed 16-bit number, low byte first: 60 and 0 give 60, while 255 and 255 give -1, which
    // SaneMinutes treats as no time given. The unsigned casts keep a low byte of 128 or more from
    // spreading its sign over the high byte.
    const auto minutes = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[109]) |
                                                   (static_cast<unsigned char>(bytes[110]) << 8));
    s.fields.emplace_back("offset 109 (minutes left)", std::to_string(minutes));
    SetMinutes(s, minutes);
    const int node = static_cast<unsigned char>(bytes[111]);
    s.fields.emplace_back("offset 111 (node)", std::to_string(node));
    // 0 and 255 leave the node as it was.
    if (node > 0 && node < 255) s.node = node;
    const std::string speed = mx::Upper(field(18, 5, "connect speed"));
    const char port = bytes[125];
    s.fields.emplace_back("offset 125 (comm port)", std::string(1, port));
    // A connect speed of LOCAL, or a port of '0' or blank, means no serial line; otherwise the
    // port must be '1' to '8'.
    if (speed != "LOCAL" && port != '0' && port != ' ') {
        if (port < '1' || port > '8') fail(125, "comm port", "is not a digit 0 to 8");
        s.serial_port = std::string("COM") + port;
        s.serial_where = path + ": byte offset 125 (comm port)";
    }
    s.line = LineKind::kStdio;
}

// read is null for kinds that ParseDropFile handles before its lookup loop. A new entry needs
// either a reader or a branch of its own there.
struct KindEntry {
    const char* kind;
    void (*read)(const std::string&, Fields&, CallerInfo&);
};

// In the order a directory is searched: the file today's hosts write first.
constexpr KindEntry kKinds[] = {
    {"DOOR32.SYS", ReadDoor32}, {"DOOR.SYS", ReadDoorSys},      {"DORINFO", ReadDorinfo},
    {"CHAIN.TXT", ReadChain},   {"CALLINFO.BBS", ReadCallinfo}, {"SFDOORS.DAT", ReadSfdoors},
    {"PCBOARD.SYS", nullptr},   {"DOBBS.BAT", ReadDobbs},       {"INFO.BBS", nullptr},
};

}  // namespace

// "LOCAL" is not in kKinds, so no file name can produce it; the other members keep their defaults.
CallerInfo LocalCallerInfo() {
    CallerInfo s;
    s.kind = "LOCAL";
    return s;
}

namespace {

int KeptMinutes(long minutes) {
    if (minutes <= 0) return kNoTimeMinutes;  // a host that wrote nothing sane
    return static_cast<int>(std::min<long>(minutes, kMaxMinutes));
}

}  // namespace

int SaneMinutes(long minutes, std::vector<std::string>* warnings) {
    // Kept for the warning, which quotes the host's figure and not the converted one.
    const long given = minutes;
    // More than a day is read as seconds: 3600 becomes 60 and draws a warning, while 1440 is still
    // taken as minutes.
    if (minutes > 24 * 60) minutes /= 60;  // hosts that write seconds on the minutes line
    const int kept = KeptMinutes(minutes);
    if (kept != given && warnings)
        warnings->push_back("time left of " + std::to_string(given) + " minutes taken as " +
                            std::to_string(kept));
    return kept;
}

int SaneMinutesFromSeconds(long seconds, std::vector<std::string>* warnings) {
    // Less than a minute is rounded up to 1: 45 seconds would otherwise divide to 0 and count as
    // no time given. Zero and negative values go in undivided and take that path.
    const int kept = KeptMinutes(seconds > 0 ? std::max<long>(seconds / 60, 1) : seconds);
    if (seconds / 60 != kept && warnings)
        warnings->push_back("time left of " + std::to_string(seconds) + " seconds taken as " +
                            std::to_string(kept) + " minutes");
    return kept;
}

// Call it once it is known where the caller is, since parsing only notes the port. With the caller
// on stdin/stdout the port is just a warning; otherwise the program cannot reach the caller and
// this throws.
void ResolveSerialPort(CallerInfo& caller, bool stdin_carries_caller) {
    if (caller.serial_port.empty()) return;
    if (!stdin_carries_caller)
        throw DropFileError(caller.serial_where + " names serial port " + caller.serial_port +
                            " and no caller is on stdin/stdout: serial lines are not "
                            "supported; run the door as a stdio or socket door (DOOR32.SYS)");
    caller.warnings.push_back(caller.serial_where + " names " + caller.serial_port +
                              "; the caller is taken on stdin/stdout");
}

std::string DropFileKind(const std::string& file_name) {
    const std::string name = mx::Upper(BaseName(file_name));
    // The length is tested first, so name[7] and substr(8) are within the name. A letter is
    // accepted as well as a digit: DORINFOA.DEF is of this kind too.
    if (name.size() == 12 && name.rfind("DORINFO", 0) == 0 && name.substr(8) == ".DEF" &&
        std::isalnum(static_cast<unsigned char>(name[7])))
        return "DORINFO";
    for (const KindEntry& k : kKinds)
        if (name == k.kind) return k.kind;
    // The empty text means unknown, and the callers test for it.
    return "";
}

std::string FindDropFile(const std::string& path, int node) {
    std::error_code ec;
    // The error_code form does not throw for a path that does not exist; the path is then handled
    // as a file name below.
    if (fs::is_directory(path, ec)) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path, ec))
            if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so sorting makes the choice the same on every run.
        std::sort(names.begin(), names.end());
        // a shared directory with one DORINFOn.DEF per node
        const std::string own =
            node >= 1 && node <= 9 ? "DORINFO" + std::to_string(node) + ".DEF" : "";
        // Moves the node's own file to the front and leaves the rest sorted: node 3 gets
        // DORINFO3.DEF even when DORINFO1.DEF is there. Outside 1 to 9 own is empty and matches no
        // name.
        std::stable_partition(names.begin(), names.end(),
                              [&](const std::string& n) { return mx::Upper(n) == own; });
        // Kinds are the outer loop, so the table order beats the file order: DOOR.SYS is taken
        // before a DORINFO file whatever the names' sorting.
        for (const KindEntry& k : kKinds)
            for (const std::string& n : names)
                if (DropFileKind(n) == k.kind) return (fs::path(path) / n).string();
        return "";
    }
    // A single file must carry a known name even if it exists, since the name alone selects the
    // reader.
    if (DropFileKind(path).empty()) return "";
    if (fs::is_regular_file(path, ec)) return path;
    // the host wrote the name in the other case
    const fs::path p(path);
    const std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
    const std::string found = mx::FilePath(dir, p.filename().string());
    return fs::is_regular_file(found, ec) ? found : "";
}

CallerInfo ParseDropFile(const std::string& path, const std::string& bytes) {
    CallerInfo s;
    s.kind = DropFileKind(path);
    if (s.kind.empty()) throw DropFileError(path + ": not a known drop file");
    // This and the PCBOARD.SYS branch must stay ahead of the loop below, which would call their
    // null reader.
    if (s.kind == "INFO.BBS")
        throw DropFileError(path +
                            ": INFO.BBS drop files are not supported (their layout is not "
                            "known); have the BBS write DOOR32.SYS or DOOR.SYS instead");
    if (s.kind == "PCBOARD.SYS") {
        ReadPcboard(path, bytes, s);
        return s;
    }
    Fields f(path, bytes, s);
    for (const KindEntry& k : kKinds)
        if (s.kind == k.kind) k.read(path, f, s);
    return s;
}

CallerInfo ReadDropFile(const std::string& path) {
    try {
        // The file layer reads a missing file as empty; a drop file must be there.
        if (!mx::FileExists(path)) throw mx::FileError("open", path, ENOENT);
        return ParseDropFile(path, mx::ReadTextFile(path));
    } catch (const mx::FileError& failure) {
        // Turns file errors into the type the parser throws, so one catch of DropFileError also
        // covers a file that is missing or cannot be read.
        throw DropFileError(failure.what());  // "cannot open PATH: reason"
    }
}

}  // namespace mx::kit
