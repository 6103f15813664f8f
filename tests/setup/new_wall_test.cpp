// A new wall laid out from a share directory: what is copied, what is refused, and
// mx-utils --new-wall run as a sysop runs it.
#include "setup/new_wall.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/errors.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx::setup {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStarterNames[] = {"0.SCN", "1.SCN", "2.SCN",       "3.SCN",
                                         "4.SCN", "5.SCN", "MURALIX.BAD", "MURALIX.BUS"};

// A share directory whose every file holds its own name, so a file copied to the wrong
// name shows.
std::string FakeShare(const test::TempDir& dir) {
    fs::create_directories(dir / "share/screens");
    for (std::string name : kStarterNames) {
        bool screen = name.ends_with(".SCN");
        dir.Write((screen ? "share/screens/" : "share/") + name, "contents of " + name + "\r\n");
    }
    return dir / "share";
}

std::string FailureOf(const std::string& wall, const std::string& share) {
    try {
        LayOutNewWall(wall, share);
    } catch (const FileError& failure) {
        return failure.what();
    }
    return "no failure";
}

TEST(NewWall, CopiesTheScreensAndListsIntoANewDirectory) {
    test::TempDir dir;
    std::string share = FakeShare(dir);
    LayOutNewWall(dir / "wall", share);
    std::size_t copied = 0;
    for (const auto& entry : fs::directory_iterator(dir / "wall")) {
        if (entry.is_directory()) continue;
        std::string name = entry.path().filename().string();
        EXPECT_EQ(dir.Read("wall/" + name), "contents of " + name + "\r\n");
        ++copied;
    }
    EXPECT_EQ(copied, std::size(kStarterNames));
    // The directories the configuration editor offers for a new wall are there too.
    for (const char* made : {"ibbs", "data", "netmail", "inbound", "logs"}) {
        EXPECT_TRUE(fs::is_directory(dir / ("wall/" + std::string(made)))) << made;
    }
}

TEST(NewWall, AnExistingEmptyDirectoryIsFilled) {
    test::TempDir dir;
    std::string share = FakeShare(dir);
    fs::create_directory(dir / "wall");
    dir.Write("wall/notes.txt", "mine");
    LayOutNewWall(dir / "wall", share);
    EXPECT_TRUE(dir.Exists("wall/MURALIX.BUS"));
    EXPECT_EQ(dir.Read("wall/notes.txt"), "mine");
}

// Anything already there under a starter file's name, in any letter case, is named and
// nothing at all is copied.
TEST(NewWall, RefusesAWallThatHoldsAnyOfItsFilesAndCopiesNothing) {
    struct Case {
        const char* present;
        bool dangling_link;
    } const cases[] = {{"0.SCN", false}, {"muralix.bus", false}, {"4.scn", false}, {"3.SCN", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present);
        test::TempDir dir;
        std::string share = FakeShare(dir);
        fs::create_directory(dir / "wall");
        std::string there = dir / ("wall/" + std::string(c.present));
        if (c.dangling_link) {
            fs::create_symlink(dir / "nowhere", there);
        } else {
            dir.Write("wall/" + std::string(c.present), "the sysop's own");
        }
        EXPECT_EQ(FailureOf(dir / "wall", share),
                  "cannot create " + there +
                      ": it is already there; a new wall is laid out only where none of its "
                      "files are (nothing was copied)");
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "wall")) ++entries;
        EXPECT_EQ(entries, 1u);
        if (!c.dangling_link) {
            EXPECT_EQ(dir.Read("wall/" + std::string(c.present)), "the sysop's own");
        }
    }
}

TEST(NewWall, FailuresNameThePathAndTheReason) {
    test::TempDir dir;
    std::string share = FakeShare(dir);
    dir.Write("plain-file", "x");
    EXPECT_EQ(FailureOf(dir / "no/parent", share),
              "cannot make directory " + (dir / "no/parent") + ": No such file or directory");
    EXPECT_EQ(FailureOf(dir / "plain-file", share),
              "cannot make directory " + (dir / "plain-file") + ": Not a directory");

    // A share directory without one of its files stops before the wall is even made.
    fs::remove(dir / "share/screens/5.SCN");
    EXPECT_EQ(FailureOf(dir / "wall", share),
              "cannot open " + share + "/screens/5.SCN: No such file or directory");
    EXPECT_FALSE(fs::exists(dir / "wall"));
}

// mx-utils --new-wall DIR with keys on stdin, run from a directory of its own.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome NewWallRun(const test::TempDir& dir, const std::string& prefix, const std::string& keys) {
    std::string command = "cd " + dir.path() + " && printf '" + keys + "' | " + prefix +
                          MURALIX_BIN_DIR "/mx-utils --new-wall wall >out.txt 2>err.txt";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Read("out.txt"), dir.Read("err.txt")};
}

TEST(MxUtilsNewWall, LaysOutFromTheBuildTreeThenOpensTheUtilityThereAndRefusesASecondTime) {
    test::TempDir dir;
    // Into the configuration editor and out without saving, then Quit.
    Outcome first = NewWallRun(dir, "", "cx\\rQ");
    EXPECT_EQ(first.status, 0) << first.err;
    // The editor's first-run paths are the new wall's own: the utility runs in it.
    std::string wall = fs::canonical(dir / "wall").string();
    EXPECT_NE(first.out.find("(C) Muralix Path: " + wall + "\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("(H) Logs Path: " + wall + "/logs"), std::string::npos);
    const std::string share = std::string(MURALIX_BIN_DIR) + "/../share/muralix/";
    for (std::string name : kStarterNames) {
        std::string from = name.ends_with(".SCN") ? "screens/" + name : name;
        std::FILE* file = std::fopen((share + from).c_str(), "rb");
        ASSERT_NE(file, nullptr) << share + from;
        std::string bytes;
        for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
        std::fclose(file);
        EXPECT_EQ(dir.Read("wall/" + name), bytes) << name;
    }

    Outcome second = NewWallRun(dir, "", "Q");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err.rfind("mx-utils: cannot create wall/0.SCN: it is already there", 0), 0u)
        << second.err;
    EXPECT_EQ(second.out, "") << "the menu is not opened";
}

TEST(MxUtilsNewWall, TheShareDirectoryCanBeNamedInTheEnvironment) {
    test::TempDir dir;
    std::string share = FakeShare(dir);
    Outcome run = NewWallRun(dir, "MURALIX_SHARE_DIR=" + share + " ", "Q");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.Read("wall/2.SCN"), "contents of 2.SCN\r\n");
}

TEST(MxUtilsNewWall, WithoutADirectoryTheCommandLineIsRefused) {
    test::TempDir dir;
    std::string command = "cd " + dir.path() +
                          " && " MURALIX_BIN_DIR "/mx-utils --new-wall </dev/null >/dev/null 2>&1";
    int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace mx::setup
