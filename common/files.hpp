// The file layer: file names, the "absent" rule, record files with their two
// record-count rules, locked appends, deletes and atomic replacement.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/errors.hpp"

namespace mx {

// A file name: the directory with trailing blanks removed, "/", then the bare name.
// The bare name is looked up case-insensitively in that directory: an existing
// "player.dat" serves for "PLAYER.DAT". When no file matches, the name is returned as
// given, so a new file gets the upper-case name the programs use.
std::string FilePath(std::string_view directory, std::string_view bare_name);
// A bare name in the current directory, looked up the same way.
std::string LocalPath(std::string_view bare_name);

// The reason a scratch file that is a symbolic link is refused.
inline constexpr std::string_view kSymbolicLinkRefused =
    "it is a symbolic link; a scratch file is never opened through one (remove the link)";

bool FileExists(const std::string& path);
// Missing, or holding fewer than 2 bytes.
bool IsAbsent(const std::string& path);
// The file's length in bytes; 0 when it does not exist.
std::uint64_t FileSize(const std::string& path);
// Deletes the file; a missing file is not an error.
void DeleteFile(const std::string& path);
// Replaces target by source in one atomic step (rename). When the two lie on
// different file systems, source is first copied next to target and that copy renamed.
void ReplaceFile(const std::string& source, const std::string& target);
// Puts bytes in place of whatever file is at path, in one atomic step (a scratch file
// beside it, written, forced to disk and renamed over it): a reader or a run stopped at
// any point finds the old file or the new one whole.
void ReplaceWithBytes(const std::string& path, std::string_view bytes);
// The same with the bytes given piece by piece: next fills in the next piece and returns
// false after the last, so a large file need not be held whole.
void ReplaceWithPieces(const std::string& path, const std::function<bool(std::string&)>& next);
// Renames source to target unless target exists (then false, nothing changed): one
// atomic step that never replaces another program's file.
bool RenameNoReplace(const std::string& source, const std::string& target);
// Appends bytes at the end of the file in one write, creating it when missing. With
// start_on_new_line a file whose last byte ends no line gets CR LF first.
void AppendToFile(const std::string& path, std::string_view bytes, bool start_on_new_line);
// Gives path the permission bits, the group and (when run as root) the owner of like,
// so a file that replaces like stays usable by the accounts that used it (a sysop's
// pack of a database the BBS's account writes). Nothing to do when like is missing. A
// group that cannot be given is no failure when it may do no more than everyone else.
void CopyAccess(const std::string& like, const std::string& path);
// Copies source into a new file target; whatever is already at target (a file, a
// link) is left alone and refused with FileError "create" (EEXIST). A partial copy
// is removed.
void CopyToNewFile(const std::string& source, const std::string& target);
// Makes the directory itself (not its parents) with the umask's mode. False when a
// directory is already there; anything else at the path, or a failure, throws.
bool MakeDirectory(const std::string& path);
// Creates the file empty when missing; leaves an existing file alone.
void TouchFile(const std::string& path);
// Truncates the file to zero bytes, creating it when missing.
void EmptyFile(const std::string& path);

// Record counts: the user and quote databases round the quotient (a tail of half a
// record or more counts as one more record); every other reader cuts it.
std::size_t RoundedRecordCount(std::uint64_t file_length, std::size_t record_length);
std::size_t CutRecordCount(std::uint64_t file_length, std::size_t record_length);

// A random-access file of fixed-length records numbered from 1, no header.
class RecordFile {
  public:
    // kCreate: read and write, a missing file is made (with the umask's mode).
    // kExisting: read and write, a missing file throws. kReadOnly: reading only, a
    // missing file throws; for the files a program only reads, so it works where its
    // account may read a file but not write it. kScratch: like kCreate for a program's
    // own scratch and pack files: a symbolic link at the path is never followed and,
    // like a hard link or anything but a plain file, refused with a clear FileError.
    // kReceived: reading only, for a file another system put there: a symbolic link is
    // not followed, and anything but a plain file of its own (a directory, a FIFO, a
    // device, a hard link to a file elsewhere) is refused with a FileError saying what it
    // is; opening never waits on a FIFO.
    enum class Mode { kCreate, kExisting, kReadOnly, kScratch, kReceived };
    RecordFile(std::string path, std::size_t record_length, Mode mode = Mode::kCreate);
    ~RecordFile();
    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&& other) noexcept;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    const std::string& path() const { return path_; }
    std::size_t record_length() const { return length_; }
    std::uint64_t Size() const;
    std::size_t RoundedCount() const { return RoundedRecordCount(Size(), length_); }
    std::size_t CutCount() const { return CutRecordCount(Size(), length_); }
    // Cuts a part record off the end (what a write stopped in the middle leaves), so
    // the next record appended starts on a record boundary; returns the whole records.
    // Hold the lock: the part may be a record another program is writing.
    std::size_t CutPartRecord();
    // The file's identity, length and status-change time, as one look.
    struct Look {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t changed_ns = 0;
        bool operator==(const Look&) const = default;
    };
    Look LookNow() const;

    // Record n (from 1). Bytes beyond the end of the file read as NUL.
    std::string Read(std::size_t n) const;
    // Reads count records from n on into out (count * record_length bytes; short at EOF
    // padded with NUL). Returns the number of bytes that came from the file.
    std::size_t ReadMany(std::size_t n, std::size_t count, std::string& out) const;
    // Writes bytes (record_length of them, shorter is padded with NUL) as record n.
    void Write(std::size_t n, std::string_view bytes);
    // Writes several whole records starting at record n.
    void WriteMany(std::size_t n, std::string_view bytes);
    // Writes the pieces (whole records each) one after another from record n on, in as
    // few calls as the system takes: stretches of a mapped file go out without a copy.
    void WriteGathered(std::size_t n, const std::vector<std::string_view>& pieces);
    // Starts putting what was written on the disk without waiting for it, so that a
    // later Sync has less left to wait for.
    void StartWriteback();
    void Truncate(std::uint64_t length);
    // Forces written records to the disk.
    void Sync();
    void Close();

    // Exclusive advisory lock on this file, held until Unlock or Close. When another
    // process replaced the file by rename while we waited, the new file is reopened
    // and locked, so the lock always belongs to the file now at the path.
    void Lock();
    void Unlock();
    // Gives up the open descriptor, unlocked and not closed, to a caller who closes it.
    int Release();

  private:
    friend class RecordView;
    void OpenFd();
    std::string path_;
    std::size_t length_;
    Mode mode_;
    int fd_ = -1;
};

// Closes descriptors on threads of their own. The last close of a deleted file frees
// its cached pages, a millisecond for a few megabytes: work that can go on beside the
// rest of a run. Every one is closed by the time the closer is destroyed.
class DescriptorCloser {
  public:
    DescriptorCloser() = default;
    ~DescriptorCloser();
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;
    void Close(int fd);

  private:
    std::vector<std::thread> threads_;
};

// Tells whether a file was cut shorter under a guarded view of it (see RecordView).
class CutWatch {
  public:
    explicit CutWatch(std::string path) : path_(std::move(path)) {}
    bool cut() const { return cut_.load(std::memory_order_acquire); }
    // Once cut, what was read from the view is not to be trusted: a FileError naming the
    // file says so.
    void ThrowIfCut() const;
    void MarkCut() { cut_.store(true, std::memory_order_release); }

  private:
    std::atomic<bool> cut_{false};
    std::string path_;
};

// The first records of an open record file mapped read-only, for reading many of them
// in any order without a copy or a call each. The file must not be cut shorter while
// the view lives: hold its lock. A guarded view is for a file nobody locks: should it be
// cut shorter meanwhile, what was cut reads as NUL bytes instead of stopping the program
// with SIGBUS, and the watch is marked.
class RecordView {
  public:
    RecordView() = default;
    RecordView(const RecordFile& file, std::size_t count) : RecordView(file, 1, count) {}
    // Records first..first+count-1 only, numbered as in the file.
    RecordView(const RecordFile& file, std::size_t first, std::size_t count);
    RecordView(const RecordFile& file, std::size_t first, std::size_t count,
               std::shared_ptr<CutWatch> watch);
    // The same records read into buffer (reused from window to window) instead of
    // mapped: valid while buffer is left alone.
    RecordView(const RecordFile& file, std::size_t first, std::size_t count, std::string& buffer);
    ~RecordView();
    RecordView(RecordView&& other) noexcept { Swap(other); }
    RecordView& operator=(RecordView&& other) noexcept {
        Swap(other);
        return *this;
    }
    RecordView(const RecordView&) = delete;
    RecordView& operator=(const RecordView&) = delete;

    std::size_t count() const { return count_; }
    std::size_t first() const { return first_; }
    // The records' bytes, all in a row.
    std::string_view bytes() const { return std::string_view(bytes_, count_ * length_); }
    // Record n (from first, up to first + count - 1).
    std::string_view Record(std::size_t n) const {
        return std::string_view(bytes_ + (n - first_) * length_, length_);
    }
    void Swap(RecordView& other) noexcept;

  private:
    void Map(const RecordFile& file);
    void* map_ = nullptr;  // the mapping starts on a page boundary at or before bytes_
    std::size_t map_size_ = 0;
    std::shared_ptr<CutWatch> watch_;  // guarded: held while the mapping is registered
    const char* bytes_ = nullptr;
    std::size_t length_ = 0;
    std::size_t first_ = 1;
    std::size_t count_ = 0;
};

// Mapped windows of about this size are what VisitWindows holds at a time.
inline constexpr std::size_t kRecordWindowBytes = 1u << 20;

// The first records of an open record file, mapped read-only a window (a RecordView) at
// a time and at most kWindows windows at once: records read in any order, without a
// copy or a call each, in a bounded address space whatever the file's size. The file
// must not be cut shorter while they are read: hold its lock.
class RecordWindows {
  public:
    static constexpr std::size_t kWindows = 8;

    RecordWindows(const RecordFile& file, std::size_t count);

    std::size_t count() const { return count_; }
    // Record n (from 1, up to count). Valid until the next call.
    std::string_view Record(std::size_t n);

  private:
    struct Window {
        std::size_t index = 0;
        RecordView view;
        std::uint64_t used = 0;
    };

    const RecordFile& file_;
    std::size_t per_window_;
    std::size_t count_;
    std::vector<Window> windows_;
    std::uint64_t uses_ = 0;
};

// Calls visit(window) with records 1..count of an open record file in order, a window
// (a RecordView) at a time, each read into the same buffer: memory stays at one window
// whatever the size of the file, and a read window is still in the processor's cache
// when it is looked at and written on (where mapping it costs more in page tables than
// the copy). The file must not be cut shorter meanwhile: hold its lock.
template <class Visit>
void VisitWindows(const RecordFile& file, std::size_t count, Visit&& visit) {
    const std::size_t length = file.record_length();
    const std::size_t per_window =
        length == 0 || length > kRecordWindowBytes ? 1 : kRecordWindowBytes / length;
    std::string buffer;
    for (std::size_t first = 1; first <= count; first += per_window) {
        const RecordView window(file, first, std::min(per_window, count - first + 1), buffer);
        visit(window);
    }
}

// The same, record by record: visit(number, record).
template <class Visit>
void VisitRecords(const RecordFile& file, std::size_t count, Visit&& visit) {
    VisitWindows(file, count, [&visit](const RecordView& window) {
        for (std::size_t n = window.first(); n < window.first() + window.count(); ++n) {
            visit(n, window.Record(n));
        }
    });
}

// Holds the exclusive lock of a RecordFile for a scope.
class RecordLock {
  public:
    explicit RecordLock(RecordFile& file) : file_(file) { file_.Lock(); }
    ~RecordLock() { file_.Unlock(); }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

  private:
    RecordFile& file_;
};

enum class CountRule { kRounded, kCut };
// Appends one record at count + 1 under the file's lock, so two processes appending
// at once never take the same number. Creates the file when missing. Returns the
// record number written.
std::size_t AppendRecord(const std::string& path, std::size_t record_length, std::string_view bytes,
                         CountRule rule);

// The number of whole records of a database about to be worked through; one without a
// whole record is deleted, under its lock, so an append that comes meanwhile makes a
// new file.
std::size_t CountOrDelete(RecordFile& database);

// Sequential, buffered reading of records from..count of an open record file.
class RecordReader {
  public:
    RecordReader(const RecordFile& file, std::size_t count, std::size_t first = 1);
    // The next record, or false after the last one.
    bool Next(std::string_view& record) {
        if (next_ == end_ && !Refill()) return false;
        record = std::string_view(next_, length_);
        next_ += length_;
        ++number_;
        return true;
    }
    std::size_t number() const { return number_; }  // of the record Next returned

  private:
    bool Refill();
    const RecordFile& file_;
    std::size_t length_;
    std::size_t last_;
    std::size_t number_;
    std::string buffer_;
    const char* next_ = nullptr;
    const char* end_ = nullptr;
};

// Sequential, buffered writing of records from a given record number on.
class RecordWriter {
  public:
    RecordWriter(RecordFile& file, std::size_t first = 1);
    ~RecordWriter();
    void Put(std::string_view record);
    void Flush();
    std::size_t written() const { return written_; }

  private:
    RecordFile& file_;
    std::size_t next_;
    std::size_t written_ = 0;
    std::string buffer_;
};

// The look at the file at path itself (a link is not followed); nothing when missing.
std::optional<RecordFile::Look> LookAt(const std::string& path);
// The current time by the clock of the file system that holds directory (the
// status-change time of a fresh unnamed file there), in ns; nothing when the file
// system cannot make one. No file date a sender sets nor a faked process clock
// enters it.
std::optional<std::int64_t> FileSystemNow(const std::string& directory);

// Reads a whole text file, or an empty text when it is missing.
std::string ReadTextFile(const std::string& path);
// Splits text into lines ended by CR LF, LF or CR (the ends removed).
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace mx
