/*
 * Exercises the file layer on real files in temporary directories: path lookup, fixed-length
 * records numbered from 1, buffered and mapped reading, appends, replacement and copying, and the
 * text log and pack built on top. Results are compared with bytes the test wrote or worked out
 * itself. Child processes come in where a test needs real contention or a process that dies. Some
 * error messages are compared word for word, so rewording them in the file layer means changing
 * them here too.
 */
#include "common/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <set>

#include "common/pack.hpp"
#include "common/text_log.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx {
namespace {

TEST(FilePath, TrimsTheDirectoryAndFindsNamesInAnyCase) {
    test::TempDir dir;
    dir.Write("player.dat", "x");
    // Mixed case, so a lookup that tried just the all-lower-case spelling would miss it.
    dir.Write("MxL00005.tbi", "y");
    EXPECT_EQ(FilePath(dir.path() + "   ", "PLAYER.DAT"), dir / "player.dat");
    EXPECT_EQ(FilePath(dir.path(), "MXL00005.TBI"), dir / "MxL00005.tbi");
    // A file that does not exist keeps the name the program gives it.
    EXPECT_EQ(FilePath(dir.path(), "MURALIX.DAT"), dir / "MURALIX.DAT");
    // An exact match wins over a case variant.
    dir.Write("PLAYER.DAT", "z");
    EXPECT_EQ(FilePath(dir.path(), "PLAYER.DAT"), dir / "PLAYER.DAT");
    // An empty directory still gets its slash and so means the root; a caller who wants the
    // current directory has to pass ".".
    EXPECT_EQ(FilePath("", "MURALIX.LOG"), "/MURALIX.LOG");
}

TEST(Files, AbsentMeansMissingOrUnderTwoBytes) {
    test::TempDir dir;
    EXPECT_TRUE(IsAbsent(dir / "A"));
    dir.Write("A", "1");
    EXPECT_TRUE(IsAbsent(dir / "A"));
    dir.Write("A", "12");
    EXPECT_FALSE(IsAbsent(dir / "A"));
    DeleteFile(dir / "A");
    DeleteFile(dir / "A");  // missing is not an error
    EXPECT_FALSE(FileExists(dir / "A"));
}

TEST(Files, RecordCountsRoundOrCut) {
    struct Case {
        std::uint64_t length;
        std::size_t rounded, cut;
    };
    // Rounding counts a tail of at least half a record as one more, cutting drops it. With length
    // 61, 91 bytes leave a tail of 30 and count 1 both ways; 92 leave 31, which rounds to 2 and
    // cuts to 1.
    const Case cases[] = {{0, 0, 0},  {30, 0, 0}, {31, 1, 0},  {61, 1, 1},
                          {91, 1, 1}, {92, 2, 1}, {122, 2, 2}, {61 * 1000 + 60, 1001, 1000}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundedRecordCount(c.length, 61), c.rounded) << c.length;
        EXPECT_EQ(CutRecordCount(c.length, 61), c.cut) << c.length;
    }
    // Half of 143 is 71.5, so a tail of 71 bytes is dropped and one of 72 counts.
    EXPECT_EQ(RoundedRecordCount(143 + 71, 143), 1u);
    EXPECT_EQ(RoundedRecordCount(143 + 72, 143), 2u);
}

TEST(RecordFile, ReadsPastTheEndAsNulAndWritesAtRecordNumbers) {
    test::TempDir dir;
    RecordFile f(dir / "R", 4);
    // Record 2 starts at byte 4; writing it first leaves bytes 0 to 3 as a gap that reads as NUL.
    f.Write(2, "bbbb");
    EXPECT_EQ(f.Size(), 8u);
    EXPECT_EQ(f.Read(1), std::string(4, '\0'));
    EXPECT_EQ(f.Read(2), "bbbb");
    EXPECT_EQ(f.Read(3), std::string(4, '\0'));
    f.Write(1, "aa");
    // The length 8 is given because the literal holds NULs, at which a plain conversion would stop
    // after "aa".
    EXPECT_EQ(dir.Read("R"), std::string("aa\0\0bbbb", 8));
    // kExisting throws on a missing file, where the default mode used above creates it.
    EXPECT_THROW(RecordFile(dir / "missing", 4, RecordFile::Mode::kExisting), FileError);
}

TEST(RecordFile, BufferedReaderAndWriterCoverEveryRecord) {
    test::TempDir dir;
    RecordFile f(dir / "R", 143);
    const std::size_t n = 5000;  // more than one buffer
    {
        RecordWriter w(f);
        // Neighbouring records hold different letters, so a lost, doubled or shifted record shows
        // up as the wrong one.
        for (std::size_t i = 0; i < n; ++i)
            w.Put(std::string(143, static_cast<char>('a' + i % 26)));
        // Flushed before the records are counted, since what is still in the writer's buffer is
        // not in the file.
        w.Flush();
    }
    EXPECT_EQ(f.CutCount(), n);
    RecordReader r(f, f.CutCount());
    std::string_view rec;
    std::size_t seen = 0;
    while (r.Next(rec)) {
        ASSERT_EQ(rec, std::string(143, static_cast<char>('a' + seen % 26)));
        ++seen;
        // seen has just been raised, so number() is the number, from 1, of the record Next
        // returned last.
        EXPECT_EQ(r.number(), seen);
    }
    EXPECT_EQ(seen, n);
}

// Records of a file larger than all the windows together, read across window edges,
// in an order that makes every window be replaced and some mapped again.
TEST(RecordWindows, RecordsAcrossEveryWindowAndBackReadTheirOwnBytes) {
    mx::test::TempDir dir;
    constexpr std::size_t kLength = 143;
    const std::uint64_t window = kRecordWindowBytes;
    const std::size_t count =
        static_cast<std::size_t>((RecordWindows::kWindows + 2) * window / kLength);
    RecordFile file(dir / "BIG.DAT", kLength);
    file.Truncate(static_cast<std::uint64_t>(count) * kLength);  // sparse: reads as NUL
    auto mark = [](std::size_t n) { return "record " + std::to_string(n); };
    std::vector<std::size_t> numbers = {1, count};
    for (std::uint64_t edge = window; edge < count * kLength; edge += window) {
        // The record holding byte edge: with an edge at 4096, for example, 4096 / 143 + 1 = 29,
        // which covers bytes 4004 to 4146. The next line adds its neighbour, which starts beyond
        // the edge.
        numbers.push_back(static_cast<std::size_t>(edge / kLength) + 1);  // straddles the edge
        numbers.push_back(static_cast<std::size_t>(edge / kLength) + 2);
    }
    for (std::size_t n : numbers) file.Write(n, mark(n));
    RecordWindows windows(file, count);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            // Forward on the first pass and backward on the second, which asks for early windows
            // again after later ones took their place.
            const std::size_t n = numbers[pass == 0 ? i : numbers.size() - 1 - i];
            std::string expected = mark(n);
            // mark() is shorter than a record; the rest of the record is expected as NUL.
            expected.resize(kLength, '\0');
            ASSERT_EQ(windows.Record(n), expected) << n;
        }
    }
    std::string nul(kLength, '\0');
    // Record 3 was not marked, so a wrong offset that strayed into a marked record would show
    // here.
    EXPECT_EQ(windows.Record(3), nul);
}

TEST(RecordFile, GatheredPiecesLandInOrderAndWindowsKeepTheFilesNumbers) {
    test::TempDir dir;
    RecordFile f(dir / "R", 143);
    // 100 records of letters, one write of three pieces from record 2 on.
    std::string all;
    for (int i = 0; i < 100; ++i) all += std::string(143, static_cast<char>('a' + i % 26));
    const std::string_view whole(all);
    // One record and 89 records make 90, from record 2 to 91; the empty piece adds nothing. Record
    // 3 thus holds entry 10 of the letters ("k") and record 91 entry 98, while record 1 stays a
    // gap of NULs.
    f.WriteGathered(2, {whole.substr(0, 143), whole.substr(143 * 10, 143 * 89), {}});
    ASSERT_EQ(f.CutCount(), 91u);
    // Windows that start off a page boundary still give record n as the file has it.
    for (std::size_t first : {1u, 2u, 29u, 58u, 91u}) {
        // The count 92 - first makes each view end at record 91. Records 29 and 58 start at bytes
        // 4004 and 8151, so with 4096-byte pages both run across a page edge.
        const RecordView window(f, first, 92 - first);
        EXPECT_EQ(window.first(), first);
        EXPECT_EQ(window.Record(first), f.Read(first)) << first;
        EXPECT_EQ(window.Record(91), f.Read(91)) << first;
    }
    EXPECT_EQ(f.Read(1), std::string(143, '\0'));
    EXPECT_EQ(f.Read(2), std::string(143, 'a'));
    EXPECT_EQ(f.Read(3), std::string(143, 'k'));
    EXPECT_EQ(f.Read(91), std::string(143, static_cast<char>('a' + 98 % 26)));
}

// A guarded view of a file cut shorter under it: the pages cut off read as NUL instead of
// killing the process, the watch says so, and the pages still in the file read as they
// are. An unguarded view of the same cut is the program's own fault (SIGBUS) as before.
TEST(RecordView, AGuardedViewOfAFileCutShorterReadsNulAndMarksItsWatch) {
    test::TempDir dir;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    RecordFile f(dir / "P", 143);
    std::string all;
    for (int i = 0; i < 200; ++i) all += std::string(143, static_cast<char>('a' + i % 26));
    f.WriteMany(1, all);
    auto watch = std::make_shared<CutWatch>(dir / "P");
    // Covers records 2 to 200, so the view's first byte is byte 143 of the file.
    const RecordView view(f, 2, 199, watch);
    EXPECT_EQ(view.bytes(), std::string_view(all).substr(143));
    EXPECT_FALSE(watch->cut());
    EXPECT_NO_THROW(watch->ThrowIfCut());

    f.Truncate(page);  // the first page stays
    const std::string_view bytes = view.bytes();
    // With a page of 4096 the file keeps bytes 0 to 4095, of which the view holds 4096 - 143 =
    // 3953.
    EXPECT_EQ(bytes.substr(0, page - 143), std::string_view(all).substr(143, page - 143));
    EXPECT_EQ(bytes.substr(bytes.size() - 143), std::string(143, '\0'));
    // Asked after the cut pages have been read, as shortening a file sends no notice to a program
    // that has it mapped.
    EXPECT_TRUE(watch->cut());
    try {
        watch->ThrowIfCut();
        FAIL() << "no error for a cut file";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot read " + dir / "P" + ": it was cut shorter while it was read");
    }

    // The SIGBUS kills the process that touches the page, so the read is left to a child; reaching
    // _exit(0) would fail the check on its status.
    const pid_t child = ::fork();
    if (child == 0) {
        RecordFile g(dir / "Q", 143);
        g.WriteMany(1, all);
        const RecordView plain(g, 1, 200);
        g.Truncate(0);
        // volatile keeps the compiler from dropping a read whose value is not used.
        volatile char c = plain.bytes()[page + 1];
        (void)c;
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) << status;
}

TEST(DescriptorCloser, EveryDescriptorIsClosedByTheTimeItIsGone) {
    test::TempDir dir;
    std::vector<int> fds;
    {
        // The check has to wait until the closer is destroyed: that is the point by which the
        // descriptors are promised to be closed, not the return of Close.
        DescriptorCloser closer;
        for (int i = 0; i < 3; ++i) {
            RecordFile f(dir / ("F" + std::to_string(i)), 1);
            // Release hands the descriptor over, so the end of f does not close it and the closer
            // has to.
            fds.push_back(f.Release());
            ASSERT_GE(fds.back(), 0);
            closer.Close(fds.back());
        }
        closer.Close(-1);  // nothing to close
    }
    // F_GETFD fails with -1 on a number that is not open. Opening anything between the block and
    // this loop could reuse a number and make it look unclosed.
    for (int fd : fds) EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << fd;
}

TEST(AppendRecord, UsesTheCountRuleAndCreatesTheFile) {
    test::TempDir dir;
    EXPECT_EQ(AppendRecord(dir / "Q", 10, "0123456789", CountRule::kRounded), 1u);
    dir.Write("Q", std::string(15, 'x'));  // one record and a half: rounds to 2
    // The new record is number 3 and starts at byte 20, which leaves a gap of five bytes after the
    // half record.
    EXPECT_EQ(AppendRecord(dir / "Q", 10, "0123456789", CountRule::kRounded), 3u);
    dir.Write("C", std::string(15, 'x'));
    // Cutting counts 1, so record 2 starts at byte 10 and overwrites the five-byte tail.
    EXPECT_EQ(AppendRecord(dir / "C", 10, "0123456789", CountRule::kCut), 2u);
    EXPECT_EQ(dir.Read("C").substr(10), "0123456789");
}

TEST(AppendRecord, ConcurrentProcessesNeverShareARecordNumber) {
    test::TempDir dir;
    const int kProcesses = 6, kEach = 150;
    std::string path = dir / "MURALIX.DAT";
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kEach; ++i) {
                std::string rec(143, ' ');
                // Process and turn, as in "5:149", make the 900 records distinct. Two appends at
                // one number would lose a tag and leave the file short.
                std::string tag = std::to_string(p) + ":" + std::to_string(i);
                rec.replace(0, tag.size(), tag);
                AppendRecord(path, 143, rec, CountRule::kRounded);
            }
            // Leaves at once, so the child neither runs on into the parent's checks nor goes
            // through the test framework's exit.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(status, 0);
    }
    std::string all = dir.Read("MURALIX.DAT");
    ASSERT_EQ(all.size(), 143u * kProcesses * kEach);
    std::set<std::string> tags;
    // Ten characters hold the longest tag and the blanks after it.
    for (std::size_t i = 0; i < all.size(); i += 143) tags.insert(all.substr(i, 10));
    EXPECT_EQ(tags.size(), static_cast<std::size_t>(kProcesses * kEach));
}

TEST(ReplaceFile, RenamesOverTheTargetAndReportsFailures) {
    test::TempDir dir;
    dir.Write("NEW", "new");
    dir.Write("OLD", "old");
    ReplaceFile(dir / "NEW", dir / "OLD");
    EXPECT_EQ(dir.Read("OLD"), "new");
    EXPECT_FALSE(dir.Exists("NEW"));
    try {
        ReplaceFile(dir / "NOPE", dir / "OLD");
        FAIL() << "no exception";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("NOPE"), std::string::npos);
        // The errno travels with the exception, so a caller can tell a missing source from other
        // failures.
        EXPECT_EQ(e.error_number(), ENOENT);
    }
}

TEST(ReplaceFile, CrossesFileSystemsByCopyAndRename) {
    // /dev/shm is a tmpfs on Linux machines; skip where it is not a separate file system.
    if (access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm";
    test::TempDir dir;
    // The process number keeps test runs side by side from sharing this file, which lies outside
    // the temporary directory.
    std::string source = "/dev/shm/muralix-replace-" + std::to_string(getpid());
    {
        RecordFile s(source, 1);
        // With a record length of 1, the twelve bytes of the text are twelve records.
        s.WriteMany(1, "moved across");
    }
    dir.Write("TARGET", "old");
    // A rename cannot cross file systems, so the bytes have to be copied and the source removed
    // afterwards.
    ReplaceFile(source, dir / "TARGET");
    EXPECT_EQ(dir.Read("TARGET"), "moved across");
    EXPECT_FALSE(FileExists(source));
}

// A new file's copy never lands on anything already there: a file, or a link that
// would lead the copy somewhere else.
TEST(CopyToNewFile, CopiesOnlyWhereNothingIsThere) {
    test::TempDir dir;
    dir.Write("SOURCE", "fresh");
    CopyToNewFile(dir / "SOURCE", dir / "NEW");
    EXPECT_EQ(dir.Read("NEW"), "fresh");

    const std::string precious = dir.Write("precious", "keep me");
    dir.Write("OLD", "old");
    ASSERT_EQ(::symlink(precious.c_str(), (dir / "LINK").c_str()), 0);
    for (const char* there : {"OLD", "LINK"}) {
        SCOPED_TRACE(there);
        try {
            CopyToNewFile(dir / "SOURCE", dir / there);
            ADD_FAILURE() << "copied over it";
        } catch (const FileError& e) {
            // The link gives EEXIST as well: the name itself is in the way, whatever it points to.
            EXPECT_EQ(e.error_number(), EEXIST);
            EXPECT_EQ(e.path(), dir / there);
        }
    }
    EXPECT_EQ(dir.Read("OLD"), "old");
    EXPECT_EQ(dir.Read("precious"), "keep me");
}

TEST(TextLog, AppendsLinesWithCrLfAtTheEnd) {
    test::TempDir dir;
    dir.Write("MURALIX.LOG", "old\r\n");
    {
        TextLog log(dir / "MURALIX.LOG");
        log.Write("first");
        TextLog other(dir / "MURALIX.LOG");  // another program appending meanwhile
        other.Write("other");
        // Lands after "other" although this log was opened first: a write goes to the end the file
        // has now, not to a remembered position.
        log.Write(kLogSeparator);
    }
    EXPECT_EQ(dir.Read("MURALIX.LOG"), "old\r\nfirst\r\nother\r\n" + std::string(71, '=') + "\r\n");
}

TEST(SplitLines, TakesEveryKindOfLineEnd) {
    // "\r\n" counts as one line end, while "\n" and "\r" alone are one each.
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A line end closes a line and does not open another, so no empty line follows the last
    // "\r\n".
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(SplitLines("").empty());
}

}  // namespace
}  // namespace mx

namespace mx {
namespace {

TEST(ScratchFile, ASymbolicLinkIsRefusedAndItsTargetUntouched) {
    mx::test::TempDir dir;
    const std::string target = dir.Write("precious", "keep me");
    ASSERT_EQ(::symlink(target.c_str(), (dir / "MURALIX.PAK").c_str()), 0);
    try {
        // Opening for scratch use must fail on the link itself; following it would put the pack's
        // records into "precious".
        RecordFile pack(dir / "MURALIX.PAK", 143, RecordFile::Mode::kScratch);
        FAIL() << "the link was followed";
    } catch (const FileError& failure) {
        EXPECT_NE(std::string(failure.what()).find("MURALIX.PAK: it is a symbolic link"),
                  std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(dir.Read("precious"), "keep me");

    // The pack stops there: the database stays as it was and is not replaced by the link.
    const std::string records(3 * 143, 'q');
    dir.Write("MURALIX.DAT", records);
    EXPECT_THROW(PackDatabase(dir / "MURALIX.DAT", dir / "MURALIX.PAK", 143, {62, 35}), FileError);
    // The scratch file has to be refused before the database is touched, so the three records are
    // still there byte for byte.
    EXPECT_EQ(dir.Read("MURALIX.DAT"), records);
    EXPECT_EQ(dir.Read("precious"), "keep me");
}

}  // namespace
}  // namespace mx
