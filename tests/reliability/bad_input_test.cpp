// Bad input: every program given a directory it may not read, a full disk, a file it
// cannot open or a configuration it cannot use says which file and why, fails (a batch
// program with exit status 1) and leaves the data files as they were.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "common/records.hpp"
#include "tests/reliability/tree.hpp"
#include "tests/support/records.hpp"

namespace mx::test {
namespace {

using Quotes = std::vector<QuoteRecord>;

// A board with something in every data file a program could change.
void Populate(const Board& b) {
    b.Write("wall/MURALIX.DAT",
            Bytes(Quotes{Quote("Stays"), Quote("Expires", "Jo", "01-15-1998")}));
    b.Write("wall/MURALIX.EXP", Bytes(Quotes{Quote("Queued")}));
    b.Write("wall/PLAYER.DAT",
            Bytes(std::vector<UserRecord>{User("Jo Smith"), User("Al Idle", "01-15-1998"),
                                          User("Tw It", "01-20-1998", 'Y', 1)}));
    b.Write("wall/MURALIX.BUS", "Bad Guy\r\n");
    b.Write("wall/MURALIX.BAD", "darn\r\n");
    b.Write("inbound/MXL00002.TBO", Bytes(Quotes{Quote("From far")}));
    b.Write("wall/DOOR32.SYS",
            "0\r\n-1\r\n38400\r\nTest BBS 1.0\r\n1\r\nJo Smith\r\njs\r\n50\r\n45\r\n1\r\n1\r\n");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(MURALIX_SOURCE_DIR) + "/screens")) {
        std::filesystem::copy_file(entry.path(),
                                   b.Path("wall/" + entry.path().filename().string()));
    }
    std::filesystem::create_directory(b.Path("logs"));
    std::filesystem::create_directory(b.Path("web"));
    b.Write("web/index.html", "the old page");
    // The caller presses Enter at the title and at the wall, then hangs up.
    b.Write(".stdin", "\r\r\r");
}

const std::vector<std::string> kDataFiles = {
    "wall/MURALIX.DAT", "wall/PLAYER.DAT",      "wall/MURALIX.BUS", "wall/MX-MAINT.TWC",
    "wall/MURALIX.TTT", "inbound/MXL00002.TBO", "web/index.html",   "ibbs/MXL-NODE.DAT"};

// Where the board's outgoing quotes wait: each must be in exactly one of them.
const std::vector<std::string> kQueueFiles = {"wall/MURALIX.EXP", "wall/MXL-IBBS.EXP",
                                              "ibbs/MXL-IBBS.TMP", "data/MXL00002.TBI"};

std::vector<std::string> QueuedTexts(const Board& b) {
    std::vector<std::string> texts;
    for (const std::string& file : kQueueFiles) {
        for (const std::string& text : QuoteTexts(b.Read(file))) texts.push_back(text);
    }
    return texts;
}

void MakeDirectory(const Board& b, const std::string& file) {
    std::filesystem::remove(b.Path(file));
    std::filesystem::create_directory(b.Path(file));
}

// The directory closed to the program: no permissions at all; the board given to the
// account the program then runs under.
void CloseDirectory(const Board& b, const std::string& dir) {
    if (::geteuid() == 0) {
        ::lchown(b.root.path().c_str(), kNobody, kNobody);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(b.root.path())) {
            ::lchown(entry.path().c_str(), kNobody, kNobody);
        }
    }
    ::chmod(b.Dir(dir).c_str(), 0);
}

// The first directory on the way to path (path included) that other accounts may not
// pass through; empty when there is none.
std::string ClosedToOthers(const std::filesystem::path& path) {
    for (std::filesystem::path dir = path;; dir = dir.parent_path()) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return dir.string();
        if (dir == dir.root_path() || dir.empty()) return {};
    }
}

// The program copied into the board, so that the account a closed case runs under can
// start it wherever the build tree lies (a checkout in a home directory of mode 0700).
void CopyProgramIntoBoard(const Board& b, std::vector<std::string>& command) {
    std::filesystem::create_directory(b.Path(".bin"));
    const std::string copy =
        b.Path(".bin/" + std::filesystem::path(command[0]).filename().string());
    std::filesystem::copy_file(command[0], copy, std::filesystem::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);
    ::chmod(b.Path(".bin").c_str(), 0755);
    command[0] = copy;
}

struct Case {
    const char* program;
    const char* condition;
    std::function<void(Board&)> make;
    std::vector<std::string> says;  // in what it writes to stderr
    unsigned full_disk_from = 0;    // the fault hook's ENOSPC from this write on
    bool closed = false;            // a directory is closed to it
    int status = 1;
};

struct Program {
    std::string dir;
    std::vector<std::string> command;
};

Program ProgramNamed(const std::string& name) {
    if (name == "mx-maint") return {"wall", {MURALIX_BIN_DIR "/mx-maint"}};
    if (name == "mxl-ibbs -IBBSOUT") return {"ibbs", {MURALIX_BIN_DIR "/mxl-ibbs", "-IBBSOUT"}};
    if (name == "mxl-ibbs -IBBSIN") return {"ibbs", {MURALIX_BIN_DIR "/mxl-ibbs", "-IBBSIN"}};
    if (name == "muralix") return {"wall", {MURALIX_BIN_DIR "/muralix", "DOOR32.SYS"}};
    return {"wall", {MURALIX_BIN_DIR "/mx-web", "../web"}};
}

const char* const kFull = "No space left on device";

std::vector<Case> Cases() {
    auto logs_closed = [](Board& b) { CloseDirectory(b, "logs"); };
    auto dat_is_dir = [](Board& b) { MakeDirectory(b, "wall/MURALIX.DAT"); };
    auto player_is_dir = [](Board& b) { MakeDirectory(b, "wall/PLAYER.DAT"); };
    auto wall_file = [](Board& b) { b.config.wall_path = b.Path("wall/MURALIX.BAD"); };
    auto data_file = [](Board& b) { b.config.data_path = b.Path("wall/MURALIX.BAD"); };
    auto node = [](Board& b) {
        b.config.own_node = -5;
        b.config.own_address = "1:1/-5";
    };
    auto nothing = [](Board&) {};
    // clang-format off
    return {
        {"mx-maint", "a full disk", nothing, {"logs/MURALIX.LOG: ", kFull}, 1},
        {"mx-maint", "a closed log directory", logs_closed, {"logs/MURALIX.LOG: Permission denied"}, 0, true},
        {"mx-maint", "MURALIX.DAT a directory", dat_is_dir, {"MURALIX.DAT: Is a directory"}},
        {"mx-maint", "PLAYER.DAT a directory", player_is_dir, {"PLAYER.DAT: Is a directory"}},
        {"mx-maint", "a wall path that is a file", wall_file, {"MURALIX.BAD/MURALIX.DAT: Not a directory"}},

        {"mxl-ibbs -IBBSOUT", "a full disk", nothing, {"ERROR:001", "logs/MXL-IBBS.LOG: ", kFull}, 1},
        {"mxl-ibbs -IBBSOUT", "a closed wall directory", [](Board& b) { CloseDirectory(b, "wall"); }, {"ERROR:003", "wall/MURALIX.EXP: Permission denied"}, 0, true},
        {"mxl-ibbs -IBBSOUT", "a closed data directory", [](Board& b) { CloseDirectory(b, "data"); }, {"ERROR:004", "data/MXL00002.TBI", "Permission denied"}, 0, true},
        {"mxl-ibbs -IBBSOUT", "a data path that is a file", data_file, {"ERROR:004", "MURALIX.BAD/MXL00002.TBI", "Not a directory"}},
        {"mxl-ibbs -IBBSOUT", "own node -5", node, {"ERROR:004", "node number -5 does not fit the MXL00000.TBI packet name"}},
        {"mxl-ibbs -IBBSIN", "a full disk", nothing, {"ERROR:001", "logs/MXL-IBBS.LOG: ", kFull}, 1},
        {"mxl-ibbs -IBBSIN", "MURALIX.DAT a directory", dat_is_dir, {"ERROR:007", "MURALIX.DAT: Is a directory"}},
        {"mxl-ibbs -IBBSIN", "a closed inbound directory", [](Board& b) { CloseDirectory(b, "inbound"); }, {"inbound: Permission denied"}, 0, true},

        {"muralix", "a full disk", nothing, {kFull}, 1},
        {"muralix", "PLAYER.DAT a directory", player_is_dir, {"PLAYER.DAT: Is a directory"}},
        // The door serves the caller all the same, and says so.
        {"muralix", "a closed log directory", logs_closed, {"the visit goes on without its log: cannot open", "logs/MURALIX.LOG: Permission denied"}, 0, true, 0},

        {"mx-web", "a full disk", nothing, {"web/style.css: ", kFull}, 1},
        {"mx-web", "a full disk at the third page", nothing, {"web/", kFull}, 3},
        {"mx-web", "MURALIX.DAT a directory", dat_is_dir, {"MURALIX.DAT: Is a directory"}},
        {"mx-web", "a closed output directory", [](Board& b) { CloseDirectory(b, "web"); }, {"web/", "Permission denied"}, 0, true},
    };
    // clang-format on
}

TEST(BadInput, EveryProgramSaysWhichFileAndWhyAndLosesNothing) {
    std::string skipped;
    for (const Case& c : Cases()) {
        const std::string what = std::string(c.program) + ", " + c.condition;
        Board board;
        // Run as another account, a case needs a way for it into the board (the board's
        // own root is given to that account).
        const std::string closed_way =
            c.closed && ::geteuid() == 0
                ? ClosedToOthers(std::filesystem::path(board.root.path()).parent_path())
                : "";
        if (!closed_way.empty()) {
            skipped += "\n  " + what + ": other accounts cannot pass through " + closed_way;
            continue;
        }
        board.config.logs_path = board.Dir("logs");
        Populate(board);
        c.make(board);
        board.Write("wall/MURALIX.CFG", board.config.Encode());
        board.Write("ibbs/MXL-IBBS.CFG", board.config.Encode());
        const auto before = Snapshot(board, kDataFiles);
        Program program = ProgramNamed(c.program);
        if (c.closed) CopyProgramIntoBoard(board, program.command);
        // What a complete run leaves: a phase that finished before the failure may
        // have left its files so.
        Board clean;
        clean.config.logs_path = clean.Dir("logs");
        Populate(clean);
        clean.Write("wall/MURALIX.CFG", clean.config.Encode());
        clean.Write("ibbs/MXL-IBBS.CFG", clean.config.Encode());
        ASSERT_EQ(RunIn(clean, program.dir, program.command).status, 0) << what;
        const auto complete = Snapshot(clean, kDataFiles);
        RunResult run = RunIn(board, program.dir, program.command, c.full_disk_from, "enospc",
                              "1998-02-15 10:00:00", c.closed);
        ::chmod(board.root.path().c_str(), 0700);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(board.root.path())) {
            if (entry.is_directory()) ::chmod(entry.path().c_str(), 0755);
        }
        EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
        for (const std::string& words : c.says) {
            EXPECT_NE(run.err.find(words), std::string::npos)
                << what << ": says no \"" << words << "\" in: " << run.err;
        }
        const auto after = Snapshot(board, kDataFiles);
        for (const auto& [file, bytes] : before) {
            if (after.at(file) == complete.at(file)) continue;
            EXPECT_EQ(after.at(file), bytes)
                << what << ": " << file << " is neither as it was nor complete";
        }
        EXPECT_EQ(QueuedTexts(board), std::vector<std::string>{"Queued"}) << what;
    }
    if (!skipped.empty()) GTEST_SKIP() << "cases skipped:" << skipped;
}

// Every file under the board, by path and bytes.
std::map<std::string, std::string> EveryFile(const Board& b) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(b.root.path())) {
        const std::string relative =
            std::filesystem::relative(entry.path(), b.root.path()).string();
        if (relative == ".stdout" || relative == ".stderr") continue;
        files[relative] = entry.is_regular_file() ? b.Read(relative) : "<directory>";
    }
    return files;
}

TEST(BadInput, ACommandLineAProgramDoesNotUnderstandIsRefusedWithStatus2AndNothingDone) {
    const std::string bin = MURALIX_BIN_DIR;
    struct Case {
        std::string dir;
        std::vector<std::string> command;
        std::string says;  // the one line on stderr
    } const cases[] = {
        {"wall",
         {bin + "/muralix", "--bogus"},
         "muralix: ERROR: unknown option --bogus (see --help)"},
        {"wall",
         {bin + "/muralix", "--charset", "latin1", "DOOR32.SYS"},
         "muralix: ERROR: --charset must be cp437, utf8 or auto, not \"latin1\""},
        {"wall",
         {bin + "/muralix", "DOOR32.SYS", "EXTRA"},
         "muralix: ERROR: unexpected argument EXTRA (see --help)"},
        {"wall",
         {bin + "/mx-maint", "--bogus"},
         "mx-maint: unknown argument --bogus (see mx-maint --help)"},
        {"wall",
         {bin + "/mx-maint", "--help", "--dry-run"},
         "mx-maint: unexpected arguments --help (see mx-maint --help)"},
        {"wall",
         {bin + "/mx-utils", "--bogus"},
         "mx-utils: unknown argument --bogus (see mx-utils --help)"},
        {"ibbs",
         {bin + "/mxl-ibbs", "-FOO"},
         "mxl-ibbs: unknown switch -FOO (see mxl-ibbs --help)"},
        {"ibbs",
         {bin + "/mxl-ibbs", "-IBBSOUT", "extra"},
         "mxl-ibbs: unknown switch -IBBSOUT extra (see mxl-ibbs --help)"},
    };
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.command);
        Board board;
        board.config.logs_path = board.Dir("logs");
        Populate(board);
        board.Write("wall/MURALIX.CFG", board.config.Encode());
        board.Write("ibbs/MXL-IBBS.CFG", board.config.Encode());
        const auto before = EveryFile(board);
        RunResult run = RunIn(board, c.dir, c.command);
        EXPECT_EQ(run.status, 2) << what << ": " << run.err;
        EXPECT_EQ(run.err, c.says + "\n") << what;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << run.err;
        // Only the inter-BBS processor's usage screen, as it shows without a switch.
        if (c.command[0].ends_with("mxl-ibbs")) {
            EXPECT_NE(run.out.find("<Usage>"), std::string::npos) << what;
        } else {
            EXPECT_EQ(run.out, "") << what;
        }
        EXPECT_EQ(EveryFile(board), before) << what << ": something was done";
    }
}

TEST(BadInput, EveryProgramsHelpListsItsExitStatuses) {
    struct Case {
        const char* program;
        std::vector<std::string> statuses;
    } const cases[] = {
        {"muralix", {"Exit status: 0 ", "1 when", "2 for", "3 after the inactivity", "4 when"}},
        {"mx-utils", {"Exit status: 0 ", "1 when", "2 for"}},
        {"mx-maint", {"Exit status: 0 ", "1 when", "2 for"}},
        {"mxl-ibbs", {"Exit status: 0 ", "1 when", "2 for"}},
    };
    for (const Case& c : cases) {
        Board board;
        RunResult run =
            RunIn(board, "wall", {std::string(MURALIX_BIN_DIR) + "/" + c.program, "--help"});
        EXPECT_EQ(run.status, 0) << c.program;
        // The words as one line: blanks and line ends in a row count as one blank.
        std::string help;
        for (char ch : run.out) {
            const bool blank = ch == ' ' || ch == '\n';
            if (!blank || help.empty() || help.back() != ' ') help += blank ? ' ' : ch;
        }
        for (const std::string& status : c.statuses)
            EXPECT_NE(help.find(status), std::string::npos) << c.program << ": " << status << "\n"
                                                            << run.out;
    }
}

// A wall directory on a small file system of its own, filled up: the real full disk,
// not the fault hook's. Needs the right to mount (root); skipped, saying so, without.
class FullWallDirectory {
  public:
    explicit FullWallDirectory(const Board& board) : dir_(board.Dir("wall")) {
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted_) reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    ~FullWallDirectory() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    // Writes blocks until the file system takes no more.
    void Fill() const {
        const std::string block(4096, 'f');
        FILE* filler = std::fopen((dir_ + "/FILLER").c_str(), "wb");
        while (filler != nullptr &&
               std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        if (filler != nullptr) std::fclose(filler);
    }
    void Free() const { std::filesystem::remove(dir_ + "/FILLER"); }

  private:
    std::string dir_;
    bool mounted_ = false;
    std::string reason_;
};

TEST(BadInput, ARealFullDiskStopsTheRunAndTheNextRunFinishesIt) {
    for (const char* name : {"mx-maint", "mxl-ibbs -IBBSIN"}) {
        Board board;
        FullWallDirectory full(board);
        if (!full.mounted()) GTEST_SKIP() << full.reason();
        // Enough arriving that the merge needs new blocks, not only the last one's room.
        Quotes arriving;
        for (int i = 1; i <= 60; ++i) arriving.push_back(Quote("Arriving " + std::to_string(i)));
        board.config.logs_path = board.Dir("logs");
        Populate(board);
        board.Write("inbound/MXL00002.TBO", Bytes(arriving));
        board.Write("wall/MURALIX.CFG", board.config.Encode());
        board.Write("ibbs/MXL-IBBS.CFG", board.config.Encode());
        const Program program = ProgramNamed(name);
        Board clean;
        clean.config.logs_path = clean.Dir("logs");
        Populate(clean);
        clean.Write("inbound/MXL00002.TBO", Bytes(arriving));
        clean.Write("wall/MURALIX.CFG", clean.config.Encode());
        clean.Write("ibbs/MXL-IBBS.CFG", clean.config.Encode());
        ASSERT_EQ(RunIn(clean, program.dir, program.command).status, 0) << name;
        const auto complete = Snapshot(clean, kDataFiles);

        full.Fill();
        RunResult stopped = RunIn(board, program.dir, program.command);
        EXPECT_EQ(stopped.status, 1) << name << ": " << stopped.err;
        EXPECT_NE(stopped.err.find("wall/"), std::string::npos) << name << ": " << stopped.err;
        EXPECT_NE(stopped.err.find(": No space left on device"), std::string::npos)
            << name << ": " << stopped.err;
        // What was done stays (a quote marked for the pack, records merged before the
        // disk filled); nothing is lost or torn, and the next run finishes the work.
        const std::string wall = board.Read("wall/MURALIX.DAT");
        EXPECT_EQ(wall.size() % QuoteRecord::kSize, 0u) << name << ": a torn record";
        EXPECT_EQ(QuoteTexts(wall).at(0), "Stays") << name;
        EXPECT_EQ(board.Read("wall/PLAYER.DAT").size(), 3 * UserRecord::kSize) << name;
        full.Free();
        RunResult again = RunIn(board, program.dir, program.command);
        ASSERT_EQ(again.status, 0) << name << ": " << again.err;
        EXPECT_EQ(Snapshot(board, kDataFiles), complete) << name;
    }
}

}  // namespace
}  // namespace mx::test
