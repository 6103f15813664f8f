// Drop files of every kind: what the kit takes from a good one, and the clear error a
// broken one gives (naming the file and the line).
#include "door/kit/drop_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/temp_dir.hpp"

namespace {

using mx::kit::CallerInfo;
using mx::kit::DropFileError;
using mx::kit::LineKind;
using mx::test::TempDir;

// Lines joined with CR LF (as DOS BBSs write them).
std::string Dos(const std::vector<std::string>& lines) {
    // The last line gets its terminator too, and an empty string becomes an empty line, so an
    // item's place in the list, counted from 1, is its line number in the file.
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// Lines joined with LF only (as Linux hosts write them for native doors).
std::string Unix(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

const std::vector<std::string> kDorinfo = {"EXAMPLE BBS",
                                           "JOHN",
                                           "SYSOP",
                                           "COM0",
                                           "38400 BAUD,N,8,1",
                                           "0",
                                           "JANE",
                                           "DOE",
                                           "SPRINGFIELD, IL",
                                           "1",
                                           "50",
                                           "45",
                                           "-1"};

const std::vector<std::string> kDoorSys = {"COM0:",
                                           "38400",
                                           "8",
                                           "2",
                                           "38400",
                                           "Y",
                                           "Y",
                                           "Y",
                                           "Y",
                                           "Jane Doe",
                                           "Springfield, IL",
                                           "555-555-1212",
                                           "555-555-1212",
                                           "SECRET",
                                           "50",
                                           "17",
                                           "03/14/95",
                                           "2700",
                                           "45",
                                           "GR",
                                           "24",
                                           "N",
                                           "ABC",
                                           "1",
                                           "12/31/99",
                                           "42",
                                           "Z",
                                           "0",
                                           "0",
                                           "0",
                                           "9999"};

const std::vector<std::string> kDoor32 = {
    "0", "-1", "38400", "Example BBS 1.0", "42", "Jane Doe", "jdoe", "50", "45", "1", "2"};

const std::vector<std::string> kCallinfo = {"Jane Doe",
                                            "5",
                                            "Springfield, IL",
                                            "50",
                                            "45",
                                            "COLOR",
                                            "SECRET",
                                            "42",
                                            "0",
                                            "20:15",
                                            "20:15 03/14/95",
                                            "ABC",
                                            "0",
                                            "100",
                                            "0",
                                            "1000",
                                            "555-555-1212",
                                            "03/10/95 19:00",
                                            "NOVICE",
                                            "All",
                                            "03/10/95",
                                            "17",
                                            "24",
                                            "0",
                                            "0",
                                            "0",
                                            "8",
                                            "LOCAL",
                                            "COM0",
                                            "01/01/70",
                                            "38400",
                                            "FALSE",
                                            "Normal Connection",
                                            "03/14/95 20:15",
                                            "2",
                                            "0"};

const std::vector<std::string> kSfdoors = {"42",    "Jane Doe", "SECRET", "Jane", "0",     "0",
                                           "45",    "72900",    "C:\\SF", "TRUE", "50",    "0",
                                           "0",     "60",       "72000",  "0",    "FALSE", "FALSE",
                                           "FALSE", "38400",    "TRUE",   "1",    "1",     "2"};

const std::vector<std::string> kChain = {"42",
                                         "JDOE",
                                         "Jane Doe",
                                         "",
                                         "30",
                                         "F",
                                         "      0.00",
                                         "03/14/95",
                                         "80",
                                         "24",
                                         "50",
                                         "0",
                                         "0",
                                         "1",
                                         "0",
                                         "    2700.00",
                                         "C:\\WWIV\\GFILES\\",
                                         "C:\\WWIV\\DATA\\",
                                         "950314.LOG",
                                         "KB",
                                         "0",
                                         "Example BBS",
                                         "John Sysop",
                                         "72900",
                                         "300",
                                         "0",
                                         "0",
                                         "0",
                                         "0",
                                         "8N1",
                                         "38400",
                                         "1"};

// The 144-byte PCBOARD.SYS of the reference: JOHN Q PUBLIC, local, node 3, 55 minutes.
std::string Pcboard(char graphics = 'Y', char use_ansi = 1, const char* speed = "Local",
                    char port = '0') {
    std::string b(144, '\0');
    b.replace(0, 11, "-1 0 0 0 -");
    b[10] = '1';
    b[11] = graphics;
    b[12] = 'A';
    b.replace(13, 5, "38400");
    // The speed fills a five-byte field, which is why a short one is passed padded, as in "9600 ".
    b.replace(18, 5, speed);
    b.replace(25, 15, "JOHN           ");
    b.replace(84, 25, "JOHN Q PUBLIC            ");
    // Minutes and node are stored as raw byte values, not as digits: the good cases read 55
    // minutes from here and node 3 from offset 111.
    b[109] = 55;
    b[110] = 0;
    b[111] = 3;
    b[125] = port;
    // This flag can overrule the graphics letter: 'Y' at offset 11 with a 0 here is expected to
    // give graphics 0. It lies just beyond a record cut to 128 bytes, so that case has to be read
    // without it.
    b[128] = use_ansi;
    return b;
}

// Copies lines with line n (from 1) replaced.
std::vector<std::string> With(std::vector<std::string> lines, int n, std::string value) {
    // The list is taken by value, so the shared tables stay as they are and calls can be nested to
    // change several lines. The index is not checked: n must lie between 1 and the number of
    // lines.
    lines[n - 1] = std::move(value);
    return lines;
}
std::vector<std::string> Cut(std::vector<std::string> lines, int keep) {
    lines.resize(keep);
    return lines;
}

// The file name is part of the input, since it selects the format and, for DORINFOn.DEF, supplies
// the node. Graphics is 0, 1 or 2 in these cases.
struct GoodCase {
    const char* file;
    std::string bytes;
    std::string name;
    int graphics;
    int minutes;
    int node;
};

// Test names show the file, not the bytes of the case.
void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.file << " " << c.bytes.size() << " bytes: " << c.name << ", graphics " << c.graphics
        << ", " << c.minutes << " minutes, node " << c.node;
}

class GoodDropFile : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodDropFile, GivesCallerGraphicsTimeAndNode) {
    const GoodCase& c = GetParam();
    TempDir dir;
    // The file gets the case's own name in a fresh directory, because the reader picks the format
    // from that name.
    const CallerInfo s = mx::kit::ReadDropFile(dir.Write(c.file, c.bytes));
    EXPECT_EQ(s.caller_name, c.name);
    EXPECT_EQ(s.graphics_mode, c.graphics);
    EXPECT_EQ(s.minutes_left, c.minutes);
    EXPECT_EQ(s.node, c.node);
    EXPECT_EQ(s.line, LineKind::kStdio);
}

// Besides one plain file of each kind, the cases cover the fallbacks. DOOR.SYS also has a short
// form that starts with the caller's name; "Comet Jones" checks that a name beginning with the
// letters COM is not mistaken for a port line. A DOOR32.SYS with 2700 in its minutes line must
// give 45, the value being taken as seconds. DOBBS.BAT carries no name, so the caller is
// "Unknown".
INSTANTIATE_TEST_SUITE_P(
    Kinds, GoodDropFile,
    ::testing::Values(
        GoodCase{"DORINFO1.DEF", Dos(kDorinfo), "JANE DOE", 1, 45, 1},
        GoodCase{"dorinfo4.def", Unix(With(kDorinfo, 8, "")), "JANE", 1, 45, 4},
        GoodCase{"DORINFO2.DEF", Dos(With(kDorinfo, 10, "2")), "JANE DOE", 1, 45, 2},
        // a COM port with a zero rate is a local login
        GoodCase{"DORINFO1.DEF", Dos(With(With(kDorinfo, 4, "COM1"), 5, "0 BAUD,N,8,1")),
                 "JANE DOE", 1, 45, 1},
        GoodCase{"DORINFO1.DEF", Dos(With(kDorinfo, 10, "0")), "JANE DOE", 0, 45, 1},
        GoodCase{"DOOR.SYS", Dos(kDoorSys), "Jane Doe", 1, 45, 2},
        GoodCase{"door.sys", Unix(With(Cut(kDoorSys, 20), 20, "NG")), "Jane Doe", 0, 45, 2},
        GoodCase{"DOOR.SYS", Dos({"Jane Doe", "0", "38400", "30", "G", "S"}), "Jane Doe", 1, 30, 1},
        GoodCase{"DOOR.SYS", Dos({"Comet Jones", "0", "38400", "30", "M"}), "Comet Jones", 0, 30,
                 1},
        GoodCase{"DOOR32.SYS", Unix(kDoor32), "Jane Doe", 1, 45, 2},
        GoodCase{"door32.sys", Unix(With(With(kDoor32, 6, ""), 10, "2")), "jdoe", 2, 45, 2},
        GoodCase{"DOOR32.SYS", Unix(With(With(kDoor32, 2, "7"), 9, "2700")), "Jane Doe", 1, 45, 2},
        GoodCase{"CALLINFO.BBS", Dos(kCallinfo), "Jane Doe", 1, 45, 2},
        GoodCase{"CALLINFO.BBS", Dos(With(Cut(kCallinfo, 6), 6, "MONO")), "Jane Doe", 0, 45, 1},
        GoodCase{"SFDOORS.DAT", Dos(kSfdoors), "Jane Doe", 1, 45, 2},
        GoodCase{"CHAIN.TXT", Dos(kChain), "Jane Doe", 1, 45, 1},
        GoodCase{"chain.txt", Unix(With(kChain, 3, "")), "JDOE", 1, 45, 1},
        GoodCase{"PCBOARD.SYS", Pcboard(), "JOHN Q PUBLIC", 1, 55, 3},
        GoodCase{"PCBOARD.SYS", Pcboard('Y', 0), "JOHN Q PUBLIC", 0, 55, 3},
        GoodCase{"PCBOARD.SYS", Pcboard('N').substr(0, 128), "JOHN Q PUBLIC", 0, 55, 3},
        GoodCase{"DOBBS.BAT", Dos({"@ECHO OFF", "EXEBBS 0 0 120 /ARQ"}), "Unknown", 1, 120, 1}));

struct BadCase {
    const char* file;
    std::string bytes;
    std::string expect;  // part of the message after the path
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.file << ": " << c.expect;
}

class BadDropFile : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDropFile, FailsNamingFileAndLine) {
    const BadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.Write(c.file, c.bytes);
    try {
        mx::kit::ReadDropFile(path);
        // FAIL records the failure and returns from the test, so a file that is wrongly accepted
        // never reaches the message checks.
        FAIL() << "no error for " << c.file;
    } catch (const DropFileError& e) {
        const std::string message = e.what();
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the path.
        EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.expect), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadDropFile,
    ::testing::Values(
        BadCase{"DORINFO1.DEF", Dos(Cut(kDorinfo, 9)), "line 10 (graphics) is missing"},
        BadCase{"DORINFO1.DEF", Dos(With(kDorinfo, 12, "lots")),
                "line 12 (minutes left) is not a number"},
        BadCase{"DOOR.SYS", Dos(Cut(kDoorSys, 12)), "line 19 (minutes left) is missing"},
        BadCase{"DOOR.SYS", Dos(With(kDoorSys, 20, "XX")), "line 20 (graphics) is \"XX\""},
        BadCase{"DOOR32.SYS", Unix(Cut(kDoor32, 8)), "line 9 (minutes left) is missing"},
        BadCase{"DOOR32.SYS", Unix(With(kDoor32, 1, "two")), "line 1 (comm type) is not a number"},
        BadCase{"DOOR32.SYS", Unix(With(kDoor32, 1, "1")), "line 1 (comm type) is 1, a serial"},
        BadCase{"CALLINFO.BBS", Dos(Cut(kCallinfo, 4)), "line 5 (minutes left) is missing"},
        BadCase{"CALLINFO.BBS", Dos(With(kCallinfo, 6, "RAINBOW")), "line 6 (colour)"},
        BadCase{"SFDOORS.DAT", Dos(Cut(kSfdoors, 9)), "line 10 (ANSI) is missing"},
        BadCase{"SFDOORS.DAT", Dos(With(kSfdoors, 7, "4x5")), "line 7 (minutes left) is not"},
        BadCase{"CHAIN.TXT", Dos(Cut(kChain, 15)), "line 16 (seconds left) is missing"},
        BadCase{"CHAIN.TXT", Dos(With(kChain, 16, "soon")), "line 16 (seconds left) is not"},
        BadCase{"PCBOARD.SYS", Pcboard().substr(0, 100), "only 100 bytes"},
        BadCase{"PCBOARD.SYS", Pcboard('Q', 9), "byte offset 11 (graphics)"},
        BadCase{"PCBOARD.SYS", Pcboard('Y', 1, "9600 ", 'x'), "byte offset 125 (comm port)"},
        BadCase{"DOBBS.BAT", Dos({"@ECHO OFF", "CALL RUNBBS"}), "no line calls EXEBBS"},
        BadCase{"DOBBS.BAT", Dos({"EXEBBS 9600 one 120"}), "line 1 (EXEBBS call)"},
        BadCase{"INFO.BBS", Dos({"anything"}), "INFO.BBS drop files are not supported"}));

// An empty port also leaves where empty, because the test stops before looking at it.
struct SerialCase {
    const char* file;
    std::string bytes;
    std::string port;   // "" when the file names no remote COM port
    std::string where;  // after the path
};

void PrintTo(const SerialCase& c, std::ostream* os) {
    *os << c.file << " " << c.bytes.size() << " bytes: " << (c.port.empty() ? "no port" : c.port);
}

class SerialPort : public ::testing::TestWithParam<SerialCase> {};

// Linux hosts write COM numbers for doors they run on stdio: the file still reads, and
// the port is left for the start to judge.
TEST_P(SerialPort, IsNotedWithItsLine) {
    const SerialCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.Write(c.file, c.bytes);
    CallerInfo s = mx::kit::ReadDropFile(path);
    EXPECT_EQ(s.serial_port, c.port);
    // Without a port there is no place in the file to compare and nothing for ResolveSerialPort to
    // decide, so these cases end here.
    if (c.port.empty()) return;
    EXPECT_EQ(s.serial_where, path + ": " + c.where);

    // ResolveSerialPort records its outcome in the object it is given. Working on a copy keeps s
    // as the reader left it for the second call, which tries the opposite answer.
    CallerInfo on_stdio = s;
    // The second argument says whether the caller is present on stdin. With true, the named port
    // is set aside and a warning is left in its place.
    mx::kit::ResolveSerialPort(on_stdio, true);
    EXPECT_EQ(on_stdio.line, LineKind::kStdio);
    // This has to be an ASSERT: the next check calls back(), which is undefined on an empty
    // vector.
    ASSERT_FALSE(on_stdio.warnings.empty());
    EXPECT_NE(on_stdio.warnings.back().find(c.port + "; the caller is taken on stdin/stdout"),
              std::string::npos);
    // With no caller on stdin the same port is fatal, and the error must start with the path and
    // place that were noted during reading.
    try {
        mx::kit::ResolveSerialPort(s, false);
        FAIL() << "no error for " << c.file << " without a caller on stdin";
    } catch (const DropFileError& e) {
        EXPECT_EQ(
            std::string(e.what()).rfind(path + ": " + c.where + " names serial port " + c.port, 0),
            0u)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SerialPort,
    ::testing::Values(
        SerialCase{"DORINFO1.DEF", Dos(With(kDorinfo, 4, "COM2")), "COM2", "line 4 (COM port)"},
        SerialCase{"DORINFO1.DEF", Dos(kDorinfo), "", ""},
        SerialCase{"DOOR.SYS", Dos(With(kDoorSys, 1, "COM1:")), "COM1", "line 1 (COM port)"},
        // MBSE: COM1: with rate 0 for a stdio door
        SerialCase{"DOOR.SYS", Dos(With(With(kDoorSys, 1, "COM1:"), 2, "0")), "", ""},
        SerialCase{"DOOR.SYS", Dos({"Jane Doe", "2", "38400", "30", "G"}), "COM2", "line 2 (port)"},
        SerialCase{"CALLINFO.BBS", Dos(With(With(kCallinfo, 28, "REMOTE"), 29, "COM1")), "COM1",
                   "line 29 (COM port)"},
        SerialCase{"SFDOORS.DAT", Dos(With(With(kSfdoors, 5, "38400"), 6, "1")), "COM1",
                   "line 6 (comm port)"},
        SerialCase{"CHAIN.TXT", Dos(With(With(With(kChain, 15, "1"), 20, "38400"), 21, "3")),
                   "COM3", "line 21 (COM port)"},
        SerialCase{"PCBOARD.SYS", Pcboard('Y', 1, "9600 ", '2'), "COM2",
                   "byte offset 125 (comm port)"},
        SerialCase{"DOBBS.BAT", Dos({"EXEBBS 9600 1 120 /ARQ"}), "COM1", "line 1 (EXEBBS call)"}));

// The three numbers after EXEBBS are rate, port and minutes, so "9600 1 120" means COM1 and 120
// minutes. Resolving the port with a caller on stdin must leave the other values alone and put the
// line on stdio.
TEST(DropFile, MailerHandOffGivesUnknownWithItsMinutes) {
    TempDir dir;
    CallerInfo s = mx::kit::ReadDropFile(dir.Write("DOBBS.BAT", Dos({"EXEBBS 9600 1 120 /ARQ"})));
    mx::kit::ResolveSerialPort(s, true);
    EXPECT_EQ(s.caller_name, "Unknown");
    EXPECT_EQ(s.minutes_left, 120);
    EXPECT_EQ(s.graphics_mode, 1);
    EXPECT_EQ(s.line, LineKind::kStdio);
}

TEST(DropFile, BinaryGarbageNeverCrashes) {
    TempDir dir;
    std::string junk;
    // The multiplier 37 is odd, so the first 256 bytes take every value once, NUL, CR and LF among
    // them, before the pattern repeats. The junk is the same on each run, so a failure can be
    // reproduced.
    for (int i = 0; i < 300; ++i) junk += static_cast<char>((i * 37) & 0xFF);
    for (const char* name : {"DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF", "CHAIN.TXT", "CALLINFO.BBS",
                             "SFDOORS.DAT", "PCBOARD.SYS", "DOBBS.BAT"}) {
        // EXPECT_THROW accepts only DropFileError here: another exception type, such as one from a
        // failed number conversion, fails the test just as a normal return does.
        EXPECT_THROW(mx::kit::ReadDropFile(dir.Write(name, junk)), DropFileError) << name;
        EXPECT_THROW(mx::kit::ReadDropFile(dir.Write(name, "")), DropFileError) << name;
    }
}

TEST(DropFile, Door32SocketHandleAndCommTypeZeroIsStdio) {
    TempDir dir;
    CallerInfo s =
        mx::kit::ReadDropFile(dir.Write("DOOR32.SYS", Unix(With(With(kDoor32, 1, "2"), 2, "5"))));
    EXPECT_EQ(s.line, LineKind::kSocket);
    EXPECT_EQ(s.socket_fd, 5);
    // type 0 is stdio whatever stale number line 2 holds
    for (const char* handle : {"17", "-1", "", "none"}) {
        s = mx::kit::ReadDropFile(dir.Write("DOOR32.SYS", Unix(With(kDoor32, 2, handle))));
        EXPECT_EQ(s.line, LineKind::kStdio) << handle;
    }
    // The same "none" that is ignored for type 0 is an error for type 2, where the handle is
    // needed.
    EXPECT_THROW(mx::kit::ReadDropFile(
                     dir.Write("DOOR32.SYS", Unix(With(With(kDoor32, 1, "2"), 2, "none")))),
                 DropFileError);
}

TEST(DropFile, FieldsAreRecordedOnceForTheDebugDump) {
    TempDir dir;
    // The first entry spells out its tuple type so that the list's element type can be deduced
    // from it; the second can then be a plain braced list.
    for (const auto& [file, bytes, field, value] :
         {std::tuple<const char*, std::string, const char*, const char*>{
              "DOOR32.SYS", Unix(kDoor32), "line 9 (minutes left)", "45"},
          {"CALLINFO.BBS", Dos(kCallinfo), "line 35 (node)", "2"}}) {
        const CallerInfo s = mx::kit::ReadDropFile(dir.Write(file, bytes));
        // The matches are counted instead of stopping at the first, so a field recorded twice
        // fails as surely as one that is missing.
        int found = 0;
        for (const auto& [name, got] : s.fields)
            if (name == field) {
                ++found;
                EXPECT_EQ(got, value) << file;
            }
        EXPECT_EQ(found, 1) << file << " " << field;
    }
}

TEST(DropFile, KindIsKnownByNameInAnyCase) {
    EXPECT_EQ(mx::kit::DropFileKind("/bbs/node3/door32.sys"), "DOOR32.SYS");
    EXPECT_EQ(mx::kit::DropFileKind("Door.Sys"), "DOOR.SYS");
    // DORINFO files share one kind whatever the character before the dot, digit or letter. That
    // character is required: DORINFO.DEF is not recognised.
    EXPECT_EQ(mx::kit::DropFileKind("DORINFO0.DEF"), "DORINFO");
    EXPECT_EQ(mx::kit::DropFileKind("dorinfoa.def"), "DORINFO");
    EXPECT_EQ(mx::kit::DropFileKind("DORINFO.DEF"), "");
    EXPECT_EQ(mx::kit::DropFileKind("sfdoors.dat"), "SFDOORS.DAT");
    EXPECT_EQ(mx::kit::DropFileKind("USERS.DAT"), "");
}

TEST(DropFile, FoundInADirectoryOrInTheOtherCase) {
    // The DOOR32.SYS is written in lower case and holds "Jane Doe", while the DORINFO1.DEF beside
    // it holds "JANE DOE", so the name that is read shows which of the two was found.
    TempDir dir;
    const std::string door32 = dir.Write("door32.sys", Unix(kDoor32));
    dir.Write("DORINFO1.DEF", Dos(kDorinfo));
    dir.Write("notes.txt", "x");
    EXPECT_EQ(mx::kit::FindDropFile(dir.path()), door32);  // DOOR32.SYS is taken first
    EXPECT_EQ(mx::kit::ReadDropFile(mx::kit::FindDropFile(dir / "DOOR32.SYS")).caller_name,
              "Jane Doe");
    // A path that names a particular file does not fall back to another drop file in the same
    // directory; the result is empty even though two usable ones are there.
    EXPECT_EQ(mx::kit::FindDropFile(dir / "CHAIN.TXT"), "");
    // Existing is not enough: a file whose name is no known drop file kind also gives an empty
    // path.
    EXPECT_EQ(mx::kit::FindDropFile(dir / "notes.txt"), "");
    TempDir empty;
    EXPECT_EQ(mx::kit::FindDropFile(empty.path()), "");
    // one DORINFOn.DEF per node in a shared directory: the node's own, else the first
    TempDir nodes;
    const std::string first = nodes.Write("DORINFO1.DEF", Dos(kDorinfo));
    const std::string third = nodes.Write("dorinfo3.def", Dos(kDorinfo));
    // Node 3 finds its own file although the name is in lower case. Node 2 has none and gets
    // DORINFO1.DEF, as does a call that gives no node.
    EXPECT_EQ(mx::kit::FindDropFile(nodes.path(), 3), third);
    EXPECT_EQ(mx::kit::FindDropFile(nodes.path(), 2), first);
    EXPECT_EQ(mx::kit::FindDropFile(nodes.path()), first);
}

// Some large values are taken as seconds and others are capped: 2700 becomes 2700 / 60 = 45, but
// 1000 and 32719 both give kMaxMinutes. Zero and negative values give kNoTimeMinutes, and 255
// passes unchanged.
TEST(DropFile, TimeLeftIsMadeSane) {
    struct Case {
        long given;
        int minutes;
    };
    for (const Case c :
         {Case{45, 45}, Case{0, mx::kit::kNoTimeMinutes}, Case{-10, mx::kit::kNoTimeMinutes},
          Case{255, 255}, Case{1, 1}, Case{3, 3}, Case{2700, 45}, Case{32719, mx::kit::kMaxMinutes},
          Case{1000, mx::kit::kMaxMinutes}}) {
        std::vector<std::string> warnings;
        EXPECT_EQ(mx::kit::SaneMinutes(c.given, &warnings), c.minutes) << c.given;
        // A warning is due exactly when the result differs from the number given, so a changed
        // time is never silent and a plain one adds no noise.
        EXPECT_EQ(warnings.empty(), c.given == c.minutes) << c.given;
    }
}

// Here the unit is known to be seconds, so the quotient must not be tested for seconds again:
// 90000 / 60 is 1500, and a second division would give 25 instead of the cap.
TEST(DropFile, SecondsLeftAreNotTakenForSecondsTwice) {
    struct Case {
        long seconds;
        int minutes;
    };
    for (const Case c : {Case{2700, 45}, Case{90000, mx::kit::kMaxMinutes},
                         Case{32767, mx::kit::kMaxMinutes}, Case{0, mx::kit::kNoTimeMinutes},
                         Case{-60, mx::kit::kNoTimeMinutes}, Case{59, 1}, Case{150, 2}}) {
        std::vector<std::string> warnings;
        EXPECT_EQ(mx::kit::SaneMinutesFromSeconds(c.seconds, &warnings), c.minutes) << c.seconds;
        // The comparison is with the plain whole-minute quotient. 150 seconds gives 2 with no
        // warning, the remainder being dropped silently, while 59 seconds divides to 0 but is
        // raised to 1 and must warn.
        EXPECT_EQ(warnings.empty(), c.seconds / 60 == c.minutes) << c.seconds;
    }
    TempDir dir;
    EXPECT_EQ(mx::kit::ReadDropFile(dir.Write("CHAIN.TXT", Dos(With(kChain, 16, "  90000.00"))))
                  .minutes_left,
              mx::kit::kMaxMinutes);
}

}  // namespace

namespace {

TEST(DropFile, OneThatCannotBeReadSaysWhy) {
    TempDir dir;
    // This path is never written, so opening it fails with ENOENT, whereas the directory below
    // gets past the open and fails at the read.
    const std::string missing = dir / "DOOR32.SYS";
    const std::string folder = dir / "DOOR.SYS";
    std::filesystem::create_directory(folder);  // a read fails even as root
    // The system's text is fetched through strerror at run time, so the test does not depend on
    // how the platform words it.
    for (const auto& [path, why] :
         {std::pair{missing, "cannot open " + missing + ": " + std::strerror(ENOENT)},
          std::pair{folder, "cannot read " + folder + ": " + std::strerror(EISDIR)}}) {
        try {
            mx::kit::ReadDropFile(path);
            // ADD_FAILURE does not return, so the second path is still tried if the first one
            // wrongly succeeds.
            ADD_FAILURE() << path;
        } catch (const DropFileError& e) {
            // The whole message is compared here. Unlike the errors about a file's contents, it
            // starts with the failed action and not with the path, and it names no line.
            EXPECT_EQ(std::string(e.what()), why);
        }
    }
}

}  // namespace
