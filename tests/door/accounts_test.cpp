// The door and the maintenance utility on a wall as a real board keeps it: the door
// under the BBS's account, the nightly run under cron's, files of one account that the
// other may only read, a log directory that is not there, and a pack landing in the
// middle of a caller's visit. The programs run as built, under faketime; the tests
// that need a second account switch to "nobody" and are skipped when not run as root.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx::door {
namespace {

// Serves as both the user and the group number when a child changes account.
constexpr uid_t kOtherAccount = 65534;  // "nobody"
// Given to faketime as an absolute time. The monotonic clock is left real, so waits measured on it
// still pass at normal speed.
constexpr const char* kToday = "1998-03-07 21:07:45";

// One run of a built program in the wall directory, with its keys on a pipe so a test
// can type, wait for a screen and act in between.
class Program {
  public:
    struct Options {
        bool as_other_account = false;
        mode_t umask = 022;
    };

    // The arguments are taken by value because exec wants pointers to writable characters; the
    // child points into this copy. The child sets up its descriptors, umask, account and directory
    // in that order, and codes 125 to 127 tell which of the later steps failed.
    Program(const std::string& program, std::vector<std::string> args, const std::string& dir,
            Options options) {
        // The first pipe carries keys to the program, the second its screen back. Each side closes
        // the ends it does not use; if the parent kept the screen's write end, its reads would
        // never see the end of the output.
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            // Opened before the account changes, so the error text can be written whichever
            // account the program runs under. Appending lets several runs in one directory share
            // the file.
            const int err =
                ::open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
            ::dup2(err, 2);
            ::close(in[1]);
            ::close(out[0]);
            ::umask(options.umask);
            if (options.as_other_account) {
                // The order matters: once setuid has given up root, the process may no longer
                // change its groups.
                if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherAccount) != 0 ||
                    ::setuid(kOtherAccount) != 0) {
                    ::_exit(125);
                }
            }
            // This runs under the new account, so the wall directory must already be open to it;
            // tests that switch call ShareTheDirectory() first.
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
            std::vector<char*> argv{const_cast<char*>("faketime"), const_cast<char*>("-f"),
                                    const_cast<char*>(kToday), const_cast<char*>(program.c_str())};
            // These pointers stay valid up to the exec because args is not changed after this
            // loop.
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execvp("faketime", argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // From here the parent owns one end of each pipe. SIGPIPE is ignored so that typing to a
        // program that has already ended makes the write fail, and with it the assertion in
        // Type(), instead of killing the test run.
        in_ = in[1];
        out_ = out[0];
        ::signal(SIGPIPE, SIG_IGN);
    }
    ~Program() {
        // Reaps a program that a test left early, for instance after a failed ASSERT. Finish()
        // sets the process number to -1, so one that was already finished is not waited for again.
        if (pid_ > 0) Finish();
    }
    // A copy would close the same descriptors and wait for the same child twice. Door() can still
    // return a Program by value, because the object is built directly in the caller's variable.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void Type(std::string_view keys) {
        ASSERT_EQ(::write(in_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads the screen until the text shows (or the program ends, or 20 seconds pass).
    bool WaitFor(std::string_view text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The search covers everything received since the start, so a text that an earlier screen
        // showed is found at once.
        while (output_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{out_, POLLIN, 0};
            // A timeout or an interrupted poll goes round again; the 100 ms limit makes sure the
            // deadline is looked at even when the program is silent.
            if (::poll(&p, 1, 100) <= 0) continue;
            if (!ReadSome()) return output_.find(text) != std::string::npos;
        }
        return true;
    }

    // Closes the keyboard (the carrier drops once the keys are used up), reads the rest
    // of the screen and returns the exit status.
    int Finish() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
        // The output is drained before waiting: a program blocked on a full pipe would not exit,
        // and waitpid would hang.
        while (ReadSome()) {
        }
        ::close(out_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // A program killed by a signal gives -1, which cannot be confused with an exit status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& output() const { return output_; }

  private:
    bool ReadSome() {
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        // End of output and a read error both end the reading.
        if (n <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string output_;
};

UserRecord User(std::string name, std::string last_date, char twit_flag = 'N') {
    UserRecord user;
    user.name = std::move(name);
    user.first_date = "01-01-1998";
    user.last_date = std::move(last_date);
    user.last_time = "10:00";
    user.twit_flag = twit_flag;
    return user;
}

class AccountsTest : public ::testing::Test {
  protected:
    // Prepares the directory but does not write the configuration. Each test changes config first
    // if it needs to and then writes MURALIX.CFG itself, with the permissions that suit the case.
    AccountsTest() {
        config.wall_path = dir.path();
        config.logs_path = dir.path();
        config.bbs_name = "Test Board";
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(MURALIX_SOURCE_DIR) + "/screens")) {
            std::filesystem::copy_file(entry.path(), dir / entry.path().filename().string());
        }
        // Names the caller as Jo Smith, the user the tests look for in PLAYER.DAT and in the log.
        dir.Write(
            "DOOR32.SYS",
            "0\r\n-1\r\n38400\r\nTest BBS 1.0\r\n1\r\nJo Smith\r\njs\r\n50\r\n45\r\n1\r\n1\r\n");
        // The programs as installed: where every account may run them.
        for (const char* name : {"muralix", "mx-maint"}) {
            const std::string copy = bin / name;
            std::filesystem::copy_file(std::string(MURALIX_BIN_DIR) + "/" + name, copy);
            ::chmod(copy.c_str(), 0755);
        }
        ::chmod(bin.path().c_str(), 0755);
    }

    static bool Root() { return ::geteuid() == 0; }

    // The wall directory as the board keeps it: the BBS's account may create files in
    // it, and what another account wrote there it may only read.
    void ShareTheDirectory() { ::chmod(dir.path().c_str(), 0777); }

    // The mode is set explicitly, so the umask of the test run has no say. In the tests that
    // switch accounts the file belongs to root, so 0644 lets the other account read it but not
    // write it.
    void WriteFile(std::string_view name, std::string_view bytes, mode_t mode) {
        const std::string path = dir.Write(name, bytes);
        ::chmod(path.c_str(), mode);
    }

    void WriteUsers(const std::vector<UserRecord>& users, mode_t mode = 0644) {
        std::string bytes;
        for (const auto& user : users) bytes += user.Encode();
        WriteFile("PLAYER.DAT", bytes, mode);
    }

    std::vector<UserRecord> Users() const {
        std::vector<UserRecord> users;
        const std::string bytes = dir.Read("PLAYER.DAT");
        // Steps through whole records; a shorter remainder at the end of the file is not decoded.
        for (std::size_t at = 0; at + UserRecord::kSize <= bytes.size(); at += UserRecord::kSize) {
            users.push_back(UserRecord::Decode(bytes.substr(at, UserRecord::kSize)));
        }
        return users;
    }

    Program Door(Program::Options options = {}) {
        return Program(bin / "muralix", {"DOOR32.SYS"}, dir.path(), options);
    }
    // Runs the utility to its end and returns its exit status. Finish() closes the keyboard pipe
    // straight away, so the utility gets no input.
    int Maintenance(Program::Options options = {}) {
        Program run(bin / "mx-maint", {}, dir.path(), options);
        return run.Finish();
    }

    std::vector<std::string> LogLines() const { return SplitLines(dir.Read("MURALIX.LOG")); }
    bool LogHas(std::string_view start) const {
        for (const auto& line : LogLines()) {
            // With a start position of 0, rfind can match only at the beginning of the line, which
            // makes this a prefix test.
            if (line.rfind(start, 0) == 0) return true;
        }
        return false;
    }
    static mode_t Mode(const std::string& path) {
        // Zeroed so that a missing file reports mode 0 and fails the comparison instead of showing
        // leftover bytes.
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }

    test::TempDir dir;
    test::TempDir bin;
    ConfigRecord config = ConfigRecord::Defaults();
};

TEST_F(AccountsTest, TheBbsAccountVisitsAWallWhoseConfigurationAndListsItMayOnlyRead) {
    if (!Root()) GTEST_SKIP() << "needs root to run the door as another account";
    ShareTheDirectory();
    WriteFile("MURALIX.CFG", config.Encode(), 0444);
    TopTwitRecord twit;
    twit.name = "Some Twit";
    twit.twits = 4;
    twit.mark = 8;
    WriteFile("MURALIX.TTT", twit.Encode(), 0644);
    WriteFile("MX-MAINT.TWC", TwitCountdownRecord{"Some Twit", 3}.Encode(), 0644);
    WriteFile("MURALIX.BAD", "darn\r\n", 0644);
    WriteFile("MURALIX.BUS", "Someone Else\r\n", 0644);

    Program door = Door({.as_other_account = true});
    // The keys wait in the pipe until the door reads them, so the whole visit can be typed before
    // the first screen appears.
    door.Type("\r\rQ");  // title, top twits, quit the wall
    EXPECT_EQ(door.Finish(), 0) << dir.Read("stderr.txt");
    EXPECT_NE(door.output().find("Muralixs Top 15 Twitted Users"), std::string::npos);
    EXPECT_NE(door.output().find("Some Twit"), std::string::npos);
    EXPECT_TRUE(LogHas("> JO SMITH Entered MURALIX on 03-07-1998"));
    EXPECT_TRUE(LogHas("> JO SMITH Exited MURALIX at"));
    // There was no PLAYER.DAT before the visit, so this one record shows that the other account
    // could create the file.
    ASSERT_EQ(Users().size(), 1u);
    EXPECT_EQ(TrimRight(Users()[0].name), "Jo Smith");
}

TEST_F(AccountsTest, CronsAccountRunsTheMaintenanceOnAReadOnlyConfiguration) {
    if (!Root()) GTEST_SKIP() << "needs root to run the maintenance as another account";
    ShareTheDirectory();
    WriteFile("MURALIX.CFG", config.Encode(), 0444);
    EXPECT_EQ(Maintenance({.as_other_account = true}), 0) << dir.Read("stderr.txt");
    EXPECT_TRUE(LogHas("# Maintainance Completed Sucessfully"));
    EXPECT_EQ(dir.Read("MURALIX.CFG"), config.Encode());
}

TEST_F(AccountsTest, AUserDatabaseTheDoorMayNotWriteStopsTheVisitWithOneClearLine) {
    if (!Root()) GTEST_SKIP() << "needs root to run the door as another account";
    ShareTheDirectory();
    WriteFile("MURALIX.CFG", config.Encode(), 0444);
    WriteUsers({User("Ann", "03-01-1998"), User("Jo Smith", "03-01-1998")}, 0644);
    // Kept to show at the end that the refused visit left the database byte for byte as it was.
    const std::string stored = dir.Read("PLAYER.DAT");

    Program door = Door({.as_other_account = true});
    door.Type("\rQ");
    EXPECT_EQ(door.Finish(), 1);
    EXPECT_NE(door.output().find("MURALIX cannot use PLAYER.DAT: Permission denied. Please tell "
                                 "the Sysop."),
              std::string::npos)
        << door.output();
    // The full reason, with its path, belongs in stderr and MXKIT.LOG; the caller's screen gets
    // just the bare file name.
    const std::string full = "cannot open ./PLAYER.DAT: Permission denied";
    EXPECT_EQ(door.output().find("./PLAYER.DAT"), std::string::npos)
        << "the caller is not shown the path";
    EXPECT_NE(dir.Read("stderr.txt").find(full), std::string::npos) << dir.Read("stderr.txt");
    EXPECT_NE(dir.Read("MXKIT.LOG").find(full), std::string::npos) << dir.Read("MXKIT.LOG");
    EXPECT_EQ(dir.Read("PLAYER.DAT"), stored);
}

TEST_F(AccountsTest, AMissingLogDirectoryLeavesTheVisitGoingWithoutTheLog) {
    config.logs_path = dir / "logs";  // not there: the directory is never created
    dir.Write("MURALIX.CFG", config.Encode());
    Program door = Door();
    door.Type("\rQ");
    EXPECT_EQ(door.Finish(), 0);
    EXPECT_NE(door.output().find("Thank You For Using MURALIX"), std::string::npos);
    ASSERT_EQ(Users().size(), 1u);
    EXPECT_EQ(Users()[0].last_date, "03-07-1998");
    EXPECT_FALSE(std::filesystem::exists(dir / "logs"));

    const std::string why = dir.path() + "/logs/MURALIX.LOG: No such file or directory";
    EXPECT_NE(dir.Read("MXKIT.LOG").find(why), std::string::npos) << dir.Read("MXKIT.LOG");
    const std::string err = dir.Read("stderr.txt");
    const std::size_t first = err.find(why);
    ASSERT_NE(first, std::string::npos) << err;
    // Searching again from just past the first hit finds a second report of the same failure, if
    // there is one.
    EXPECT_EQ(err.find(why, first + 1), std::string::npos) << "told once per visit:\n" << err;
    EXPECT_EQ(door.output().find("No such file"), std::string::npos)
        << "not on the caller's screen";
}

TEST_F(AccountsTest, FilesTheProgramsCreateTakeTheUmasksMode) {
    dir.Write("MURALIX.CFG", config.Encode());
    // New files ask for 0666, and 0666 without 002 is 0664. The default umask of 022 would give
    // 0644, so the result shows that the umask is what decides.
    Program door = Door({.umask = 002});
    door.Type("\rQ");
    EXPECT_EQ(door.Finish(), 0);
    EXPECT_EQ(Mode(dir / "PLAYER.DAT"), 0664u);
    EXPECT_EQ(Mode(dir / "MURALIX.LOG"), 0664u);
    // Removed so that the maintenance has to create the log itself; otherwise the mode checked
    // below would be the one the door left.
    std::filesystem::remove(dir / "MURALIX.LOG");
    EXPECT_EQ(Maintenance({.umask = 002}), 0);
    EXPECT_EQ(Mode(dir / "MURALIX.LOG"), 0664u);
    EXPECT_EQ(Mode(dir / "MURALIX.TTT"), 0664u);
}

TEST_F(AccountsTest, ANightlyPackInTheMiddleOfAVisitLosesNeitherTheTwitNorAnotherRecord) {
    // Needed for the blocked word typed later to set the caller's twit flag.
    config.auto_twit_flag = ConfigRecord::kOn;
    dir.Write("MURALIX.CFG", config.Encode());
    dir.Write("MURALIX.BAD", "darn\r\n");
    // The first user expires tonight, so the pack moves every record after it.
    WriteUsers({User("Old Timer", "02-07-1998"), User("Jo Smith", "03-01-1998"),
                User("Ann", "03-01-1998"), User("Bob", "03-02-1998")});

    Program door = Door();
    door.Type("\r");  // past the title: the visit now holds the caller's record number 2
    // The pack must not start until the door has read the caller's record; the menu on the screen
    // shows that it is past that point.
    ASSERT_TRUE(door.WaitFor(" (A)dd Grafitti ")) << door.output();
    ASSERT_EQ(Maintenance(), 0) << dir.Read("stderr.txt");
    // Jo Smith has moved from record 2 to record 1, and Ann now sits at 2. A door that wrote back
    // to the number it remembered would overwrite Ann.
    const auto packed = Users();
    ASSERT_EQ(packed.size(), 3u);
    ASSERT_EQ(TrimRight(packed[0].name), "Jo Smith");

    // A opens the entry, the line ends with Enter, 4 picks the colour and S saves.
    door.Type("Ayou darn fool\r4S");  // twitted by the filter
    door.Type("Q");
    EXPECT_EQ(door.Finish(), 0);

    const auto users = Users();
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(TrimRight(users[0].name), "Jo Smith");
    EXPECT_EQ(users[0].twit_flag, 'Y');
    EXPECT_EQ(users[0].last_date, "03-07-1998");
    for (std::size_t i = 1; i < users.size(); ++i) {
        // The comparison is with the records as the pack left them, not as first written, so it
        // isolates what the rest of the visit did.
        EXPECT_EQ(users[i].Encode(), packed[i].Encode()) << "record " << i + 1 << " changed";
    }
}

}  // namespace
}  // namespace mx::door
