/*
 * Reads, writes, locks and maps files of fixed-length records, and copies, replaces or appends to
 * whole files, with failures thrown as FileError. RecordFile numbers records from 1 and works at
 * explicit offsets; the readers, writers, views and windows further down batch or map those
 * records. Writes and renames pass through the fault steps before they happen. Whole-file
 * replacement fills a temporary name beside the target and renames it, so the path shows either
 * the old content or the new. Lock before counting and appending, and Flush a RecordWriter before
 * the Sync that is to cover its records.
 */
#include "common/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "common/fault.hpp"
#include "common/text.hpp"

namespace mx {

namespace {

// New files get read and write for everyone the umask lets through, so a sysop who
// runs the BBS and the events under accounts of one group can share the wall (umask 002).
constexpr mode_t kNewFileMode = 0666;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && Upper(a) == Upper(b);
}

// The entry of directory whose name equals bare_name in any letter case; the exact
// name wins when several differ only in case.
std::string FindInDirectory(const std::string& directory, std::string_view bare_name) {
    std::string dir = directory.empty() ? std::string("/") : directory;
    std::string exact = dir + (dir.back() == '/' ? "" : "/") + std::string(bare_name);
    struct stat st {};
    // Trying the exact name first gives it precedence and spares the directory scan when it
    // exists.
    if (::stat(exact.c_str(), &st) == 0) return std::string(bare_name);
    DIR* handle = ::opendir(dir.c_str());
    // A directory that cannot be opened, like a name without a match, gives back the name as
    // asked, so the caller can still create it or meet the real error when opening it.
    if (handle == nullptr) return std::string(bare_name);
    std::string found(bare_name);
    while (dirent* entry = ::readdir(handle)) {
        if (EqualIgnoringCase(entry->d_name, bare_name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(handle);
    return found;
}

void WriteAll(int fd, const char* data, std::size_t size, std::uint64_t offset,
              const std::string& path) {
    // An empty write is no step, so it returns before the fault counter sees it.
    if (size == 0) return;
    const std::size_t asked = size;
    size = FaultWrite("write", path, size);
    // A size cut by FaultWrite marks the torn write: the half goes to the file first, and the
    // process dies after the loop.
    const bool torn = size < asked;
    while (size > 0) {
        // pwrite may take fewer bytes than asked, so data, size and offset move on together until
        // nothing is left; EINTR repeats the same stretch.
        ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("write", path, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    if (torn) FaultTorn();
}

// Returns the number of bytes read, which is less than size only when the file ends first; short
// reads are continued. Callers depend on this to tell the end of the file from a read that merely
// stopped early.
std::size_t ReadAt(int fd, char* data, std::size_t size, std::uint64_t offset,
                   const std::string& path) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("read", path, errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

std::string FilePath(std::string_view directory, std::string_view bare_name) {
    std::string dir = TrimRight(directory);
    std::string name = FindInDirectory(dir, bare_name);
    // An empty dir gives "/name" here, in step with FindInDirectory, which searches the root for
    // it.
    return dir + "/" + name;
}

std::string LocalPath(std::string_view bare_name) {
    return FilePath(".", bare_name);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A missing file, an empty one and one of a single byte all count as absent; the smallest file
// that counts as present has 2 bytes.
bool IsAbsent(const std::string& path) {
    return FileSize(path) < 2;
}

// A failed stat gives 0, so the result alone does not tell a missing file from an empty one.
std::uint64_t FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

void DeleteFile(const std::string& path) {
    struct stat st {};
    // lstat sees a symbolic link itself, even a dangling one, just as unlink removes the link and
    // not its target. A name that does not exist is no step, so deleting nothing does not shift
    // the fault numbering.
    if (::lstat(path.c_str(), &st) == 0) FaultPoint(FaultStep::kDelete, "delete", path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw FileError("delete", path, errno);
}

namespace {

// How the copy's target is opened: emptied when there, or made new and never reused.
enum class CopyTarget { kReplace, kNew };

// Copies the contents and syncs them, so that the target's bytes are on disk before a caller
// renames it. A failure once both files are open removes the target, so no half copy stays behind.
void CopyFile(const std::string& source, const std::string& target,
              CopyTarget how = CopyTarget::kReplace) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw FileError("open", source, errno);
    FaultPoint(FaultStep::kCreate, "create", target);
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    // With O_EXCL an existing target makes the open fail instead of being emptied. The cleanup
    // below can then unlink the target, because the file was made here.
    flags |= how == CopyTarget::kNew ? O_EXCL : O_TRUNC;
    int out = ::open(target.c_str(), flags, kNewFileMode);
    if (out < 0) {
        // The close that follows may change errno, so it is kept first.
        int e = errno;
        ::close(in);
        throw FileError("create", target, e);
    }
    std::string buffer(1 << 16, '\0');
    std::uint64_t offset = 0;
    try {
        for (;;) {
            std::size_t n = ReadAt(in, buffer.data(), buffer.size(), offset, source);
            if (n == 0) break;
            WriteAll(out, buffer.data(), n, offset, target);
            offset += n;
        }
        if (::fsync(out) != 0) throw FileError("write", target, errno);
    } catch (...) {
        ::close(in);
        ::close(out);
        ::unlink(target.c_str());
        throw;
    }
    ::close(in);
    // Some write errors are reported only by close, so the target's result is checked; the source
    // was only read.
    if (::close(out) != 0) throw FileError("write", target, errno);
}

}  // namespace

void CopyToNewFile(const std::string& source, const std::string& target) {
    CopyFile(source, target, CopyTarget::kNew);
}

// True when the directory was made, false when it was there already. stat follows links, so a link
// to a directory counts as one.
bool MakeDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    int e = errno;
    struct stat st {};
    if (e == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    // The name is held by something that is not a directory, and the error should say that rather
    // than "file exists".
    if (e == EEXIST) e = ENOTDIR;
    throw FileError("make directory", path, e);
}

void ReplaceFile(const std::string& source, const std::string& target) {
    FaultPoint(FaultStep::kRename, "rename", source);
    if (::rename(source.c_str(), target.c_str()) == 0) return;
    // Only a rename across file systems goes on to the copy; any other failure is final and leaves
    // the source in place.
    if (errno != EXDEV) throw FileError("rename " + source + " to", target, errno);
    // Different file systems: copy beside the target, then rename the copy over it.
    std::string temporary = target + ".tmp-" + std::to_string(::getpid());
    // The copy is complete and synced before it takes the target's name. The source is deleted
    // last, so a stop in between leaves an extra file rather than none.
    CopyFile(source, temporary);
    FaultPoint(FaultStep::kRename, "rename", temporary);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int e = errno;
        ::unlink(temporary.c_str());
        throw FileError("rename " + temporary + " to", target, e);
    }
    DeleteFile(source);
}

// Hands the bytes over as one piece: the first call fills it and returns true, the second returns
// false. Empty bytes give no piece at all, which leaves an empty file at path.
void ReplaceWithBytes(const std::string& path, std::string_view bytes) {
    bool given = false;
    ReplaceWithPieces(path, [&](std::string& piece) {
        if (given || bytes.empty()) return false;
        piece.assign(bytes);
        return given = true;
    });
}

// next fills the piece and returns true, or returns false at the end. Until the rename, path keeps
// its old content; an exception, from next as well, removes the temporary file and passes on.
void ReplaceWithPieces(const std::string& path, const std::function<bool(std::string&)>& next) {
    std::string temporary = path + ".new-" + std::to_string(::getpid());
    try {
        RecordFile out(temporary, 1, RecordFile::Mode::kScratch);
        // A file left under the same name by an earlier process with this number could be longer
        // than the new content, and its tail would stay at the end.
        out.Truncate(0);
        std::string piece;
        for (std::uint64_t at = 0; next(piece); at += piece.size()) {
            // With a record length of 1, record numbers are byte positions counted from 1: after a
            // first piece of 100 bytes the second starts at record 101.
            if (!piece.empty()) out.WriteMany(at + 1, piece);
        }
        // The order matters: the contents reach the disk, the access rights are copied, and only
        // then does the name change hands. Renamed before the sync, the path could lead to missing
        // bytes after a power failure.
        out.Sync();
        out.Close();
        CopyAccess(path, temporary);  // the new file stays usable by those of the old
        ReplaceFile(temporary, path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

// True when the file was renamed, false when the target exists, in which case both files stay as
// they were. Other failures throw.
bool RenameNoReplace(const std::string& source, const std::string& target) {
    FaultPoint(FaultStep::kRename, "rename", source);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) {
        throw FileError("rename " + source + " to", target, errno);
    }
    // A file system without the no-replace rename: a hard link fails the same way on
    // an existing name.
    if (::link(source.c_str(), target.c_str()) != 0) {
        if (errno == EEXIST) return false;
        throw FileError("rename " + source + " to", target, errno);
    }
    // Until this delete both names lead to the same file, so a stop here loses no data but leaves
    // the old name too.
    DeleteFile(source);
    return true;
}

void AppendToFile(const std::string& path, std::string_view bytes, bool start_on_new_line) {
    if (!FileExists(path)) FaultPoint(FaultStep::kCreate, "create", path);
    // O_APPEND puts each write at the end as it stands at that moment, even when another process
    // has appended meanwhile. Read access is needed for the look at the last byte.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, kNewFileMode);
    if (fd < 0) throw FileError("open", path, errno);
    std::string text;
    if (start_on_new_line) {
        off_t end = ::lseek(fd, 0, SEEK_END);
        char last = 0;
        // A file ending in "x" gets a line break first; an empty file and one ending in CR or LF
        // do not.
        if (end > 0 && ::pread(fd, &last, 1, end - 1) == 1 && last != '\n' && last != '\r') {
            text = "\r\n";
        }
    }
    text += bytes;
    try {
        // The line break and the text go out as one buffer and one fault step; an empty text is no
        // step.
        const std::size_t whole = text.empty() ? 0 : FaultWrite("write", path, text.size());
        std::size_t done = 0;
        while (done < whole) {
            ssize_t n = ::write(fd, text.data() + done, whole - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw FileError("write", path, errno);
            }
            done += static_cast<std::size_t>(n);
        }
        if (whole < text.size()) FaultTorn();
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throw FileError("write", path, errno);
}

void CopyAccess(const std::string& like, const std::string& path) {
    struct stat from {};
    if (::stat(like.c_str(), &from) != 0) {
        // With no old file there is nothing to take over, and the new one keeps the mode it was
        // made with.
        if (errno == ENOENT) return;
        throw FileError("read the owner of", like, errno);
    }
    struct stat to {};
    if (::stat(path.c_str(), &to) != 0) throw FileError("read the owner of", path, errno);
    // Giving a file to another owner takes root, so other users pass -1, which leaves the owner
    // alone and changes only the group.
    const uid_t owner = ::geteuid() == 0 ? from.st_uid : static_cast<uid_t>(-1);
    const bool same_owner = owner == static_cast<uid_t>(-1) || owner == to.st_uid;
    if (!same_owner || from.st_gid != to.st_gid) {
        if (::chown(path.c_str(), owner, from.st_gid) != 0) {
            // A refused change is tolerated only when the group bits grant nothing that everyone
            // else lacks. With 0644 the group's 4 is covered by the others' 4 and the work goes
            // on; with 0664 the group's 2 is left over, and going on would give write access to
            // the wrong group, so it throws.
            const mode_t group = (from.st_mode >> 3) & 7, other = from.st_mode & 7;
            if (errno != EPERM || (group & ~other) != 0) {
                throw FileError("give the owner of " + like + " to", path, errno);
            }
        }
    }
    // After chown, which may clear set-id bits.
    if (::chmod(path.c_str(), from.st_mode & 07777) != 0) {
        throw FileError("set the mode of", path, errno);
    }
}

// Makes the file when it is missing; without O_TRUNC, existing content stays.
void TouchFile(const std::string& path) {
    if (!FileExists(path)) FaultPoint(FaultStep::kCreate, "create", path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kNewFileMode);
    if (fd < 0) throw FileError("create", path, errno);
    ::close(fd);
}

void EmptyFile(const std::string& path) {
    FaultPoint(FaultStep::kTruncate, "create", path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    if (fd < 0) throw FileError("create", path, errno);
    ::close(fd);
}

// Rounds to the nearest whole record in integers: for records of 129 bytes, a length of 193 gives
// (386 + 129) / 258 = 1, and 194 gives (388 + 129) / 258 = 2.
std::size_t RoundedRecordCount(std::uint64_t file_length, std::size_t record_length) {
    // Record lengths here are odd, so a tail never lies exactly halfway.
    return static_cast<std::size_t>((2 * file_length + record_length) / (2 * record_length));
}

// Drops the tail: 200 bytes in records of 129 count as 1, where RoundedRecordCount gives 2.
std::size_t CutRecordCount(std::uint64_t file_length, std::size_t record_length) {
    return static_cast<std::size_t>(file_length / record_length);
}

// ---- RecordFile

RecordFile::RecordFile(std::string path, std::size_t record_length, Mode mode)
    : path_(std::move(path)), length_(record_length), mode_(mode) {
    OpenFd();
}

// Opens path_ as mode_ asks, for the constructor and again for Lock when the file has been
// replaced. On return fd_ is open and has passed the checks of its mode; on a throw it is -1.
void RecordFile::OpenFd() {
    int flags = O_CLOEXEC;
    switch (mode_) {
        case Mode::kCreate:
            flags |= O_RDWR | O_CREAT;
            break;
        case Mode::kScratch:
            flags |= O_RDWR | O_CREAT | O_NOFOLLOW;
            break;
        case Mode::kExisting:
            flags |= O_RDWR;
            break;
        case Mode::kReadOnly:
            flags |= O_RDONLY;
            break;
        case Mode::kReceived:
            flags |= O_RDONLY | O_NOFOLLOW | O_NONBLOCK;
            break;
    }
    // Opening a file that is already there is no creation step, so only a missing one is counted.
    if ((flags & O_CREAT) != 0 && !FileExists(path_)) {
        FaultPoint(FaultStep::kCreate, "create", path_);
    }
    fd_ = ::open(path_.c_str(), flags, kNewFileMode);
    if (fd_ < 0) {
        if (errno == ELOOP && mode_ == Mode::kScratch) {
            throw FileError("open", path_, ELOOP, kSymbolicLinkRefused);
        }
        if (errno == ELOOP && mode_ == Mode::kReceived) {
            throw FileError("open", path_, ELOOP,
                            "it is a symbolic link; a received file is never read through one");
        }
        throw FileError("open", path_, errno);
    }
    if (mode_ == Mode::kReceived) {
        struct stat st {};
        // The open descriptor is examined, not the path, so the file checked is the one that will
        // be read even if the name changes hands meanwhile.
        const int e = ::fstat(fd_, &st) != 0 ? errno : 0;
        const char* kind = e != 0                 ? nullptr
                           : S_ISREG(st.st_mode)  ? (st.st_nlink > 1 ? "a hard link" : nullptr)
                           : S_ISDIR(st.st_mode)  ? "a directory"
                           : S_ISFIFO(st.st_mode) ? "a FIFO"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "a device";
        if (e != 0 || kind != nullptr) {
            ::close(fd_);
            // Lock calls this on a live object, whose destructor would otherwise close the number
            // a second time, when it may already belong to another file.
            fd_ = -1;
            if (e != 0) throw FileError("open", path_, e);
            throw FileError(
                "open", path_, EPERM,
                std::string("it is ") + kind + ", not a plain file of its own; it is left alone");
        }
        // Reads of a plain file do not block anyway; the flag only kept the open from
        // waiting for a FIFO's writer.
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    if (mode_ == Mode::kScratch) {
        // Our own scratch file: a planted hard link or device must not be written
        // through either.
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            int e = errno;
            ::close(fd_);
            fd_ = -1;
            throw FileError("open", path_, e);
        }
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
            ::close(fd_);
            fd_ = -1;
            throw FileError("open", path_, EPERM,
                            "it is not a plain file of its own (a link or a device); the "
                            "scratch file is refused, remove it");
        }
    }
}

RecordFile::~RecordFile() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : path_(std::move(other.path_)), length_(other.length_), mode_(other.mode_), fd_(other.fd_) {
    // The source gives up the descriptor, so just one destructor closes it.
    other.fd_ = -1;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        length_ = other.length_;
        mode_ = other.mode_;
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::uint64_t RecordFile::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw FileError("read", path_, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

// The result has length_ bytes whatever the file holds: what lies past its end, and record 0, read
// as NUL bytes.
std::string RecordFile::Read(std::size_t n) const {
    std::string record;
    ReadMany(n, 1, record);
    return record;
}

// Returns the bytes the file supplied, not the records: with 200 bytes left, asking for two
// records of 129 returns 200, and the last 58 bytes of out are NUL.
std::size_t RecordFile::ReadMany(std::size_t n, std::size_t count, std::string& out) const {
    // A buffer reused at the same size is not cleared first: only what the file did
    // not fill is set to NUL.
    out.resize(count * length_);
    if (n == 0 || count == 0) {
        std::fill(out.begin(), out.end(), '\0');
        return 0;
    }
    std::size_t got =
        ReadAt(fd_, out.data(), out.size(), static_cast<std::uint64_t>(n - 1) * length_, path_);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), '\0');
    return got;
}

// A short record is padded with NUL bytes and a long one cut, so the write covers exactly one
// record and leaves its neighbours alone.
void RecordFile::Write(std::size_t n, std::string_view bytes) {
    std::string record(bytes.substr(0, length_));
    record.resize(length_, '\0');
    WriteMany(n, record);
}

void RecordFile::WriteMany(std::size_t n, std::string_view bytes) {
    // For record 0 the n - 1 below would wrap round to a huge offset.
    if (n == 0) throw FileError("write record 0 of", path_, EINVAL);
    const std::uint64_t at = static_cast<std::uint64_t>(n - 1) * length_;
    // Needed after a failure: if the file had 258 bytes and the write was to reach 387, it is cut
    // back to 258. A failed overwrite inside the old length cuts nothing, so records there may be
    // partly new.
    const std::uint64_t before = Size();
    try {
        WriteAll(fd_, bytes.data(), bytes.size(), at, path_);
    } catch (const FileError& failure) {
        // A disk that fills part way through must leave no part record at the end,
        // which a later count would take for a whole one: back to the length before.
        if (at + bytes.size() > before && ::ftruncate(fd_, static_cast<off_t>(before)) != 0) {
            throw FileError("write", path_, failure.error_number(),
                            std::string(std::strerror(failure.error_number())) +
                                ", and a part record stays at its end (" + std::strerror(errno) +
                                ")");
        }
        throw;
    }
}

// Writes the pieces one after another from record n on without joining them in memory. The whole
// call is one fault step, however many system calls it takes; no torn half is written here.
void RecordFile::WriteGathered(std::size_t n, const std::vector<std::string_view>& pieces) {
    if (n == 0) throw FileError("write record 0 of", path_, EINVAL);
    std::vector<iovec> parts;
    parts.reserve(pieces.size());
    std::size_t total = 0;
    for (std::string_view piece : pieces) {
        if (piece.empty()) continue;
        // iovec has no const form; pwritev only reads through the pointer.
        parts.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
        total += piece.size();
    }
    if (total == 0) return;
    FaultPoint(FaultStep::kWrite, "write", path_);
    std::uint64_t at = static_cast<std::uint64_t>(n - 1) * length_;
    const std::uint64_t before = Size();
    const std::uint64_t end = at + total;
    static const auto most = static_cast<std::size_t>(::sysconf(_SC_IOV_MAX));
    std::size_t next = 0;
    while (next < parts.size()) {
        // The system limits the pieces one call may take, so a long list goes out in batches.
        const int batch = static_cast<int>(std::min(most, parts.size() - next));
        ssize_t wrote = ::pwritev(fd_, parts.data() + next, batch, static_cast<off_t>(at));
        if (wrote < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            // As in WriteMany: no part record stays at the end after a failure.
            if (end > before) {
                if (::ftruncate(fd_, static_cast<off_t>(before)) != 0) {
                    throw FileError("write", path_, error,
                                    std::string(std::strerror(error)) +
                                        ", and a part record stays at its end (" +
                                        std::strerror(errno) + ")");
                }
            }
            throw FileError("write", path_, error);
        }
        at += static_cast<std::uint64_t>(wrote);
        // Past the pieces written whole; a piece written in part goes on from its rest.
        auto left = static_cast<std::size_t>(wrote);
        while (next < parts.size() && left >= parts[next].iov_len) left -= parts[next++].iov_len;
        // Say pieces of 10, 20 and 30 bytes, with 25 written: the first is passed, 15 are left
        // over, and the second goes on 15 bytes in with 5 still to write.
        if (left > 0) {
            parts[next].iov_base = static_cast<char*>(parts[next].iov_base) + left;
            parts[next].iov_len -= left;
        }
    }
}

void RecordFile::StartWriteback() {
    // Only a hint: where the system cannot start it early, Sync does all the waiting.
    if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// Setting the length the file already has is no fault step. A greater length extends the file with
// NUL bytes.
void RecordFile::Truncate(std::uint64_t length) {
    if (length != Size()) FaultPoint(FaultStep::kTruncate, "truncate", path_);
    if (::ftruncate(fd_, static_cast<off_t>(length)) != 0)
        throw FileError("truncate", path_, errno);
}

// Returns the whole records that remain: a file of 300 bytes with records of 129 is cut to 258 and
// gives 2. A file that already ends on a record boundary is not touched.
std::size_t RecordFile::CutPartRecord() {
    const std::uint64_t size = Size();
    const std::size_t whole = CutRecordCount(size, length_);
    if (size % length_ != 0) Truncate(static_cast<std::uint64_t>(whole) * length_);
    return whole;
}

namespace {
// Through the system call itself: a library that fakes the process's clock for tests may
// fake the times stat gives too, and these looks must see the file system's own.
std::optional<RecordFile::Look> LookBy(int directory, const char* path, int flags) {
    struct statx st {};
    if (::syscall(SYS_statx, directory, path, flags, STATX_BASIC_STATS, &st) != 0) {
        return std::nullopt;
    }
    // Major and minor device numbers are packed into one value, and the change time into one count
    // of nanoseconds, so that looks can be compared as plain numbers.
    return RecordFile::Look{
        (static_cast<std::uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor, st.stx_ino,
        st.stx_size,
        static_cast<std::int64_t>(st.stx_ctime.tv_sec) * 1000000000 + st.stx_ctime.tv_nsec};
}
}  // namespace

RecordFile::Look RecordFile::LookNow() const {
    const std::optional<Look> look = LookBy(fd_, "", AT_EMPTY_PATH);
    if (!look) throw FileError("read", path_, errno);
    return *look;
}

// A symbolic link is looked at itself, not followed. Any failure gives nothing, not just a missing
// file.
std::optional<RecordFile::Look> LookAt(const std::string& path) {
    return LookBy(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
}

// Reads the file system's own clock by making a nameless file in the directory and taking its
// change time; the file is gone once closed. The result is empty when the directory cannot be
// written or its file system has no such files.
std::optional<std::int64_t> FileSystemNow(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    const std::optional<RecordFile::Look> look = LookBy(fd, "", AT_EMPTY_PATH);
    ::close(fd);
    if (!look) return std::nullopt;
    return look->changed_ns;
}

void RecordFile::Sync() {
    if (::fsync(fd_) != 0) throw FileError("write", path_, errno);
}

void RecordFile::Close() {
    if (fd_ >= 0) {
        // Release explicitly: a forked child sharing the descriptor would keep it.
        ::flock(fd_, LOCK_UN);
        int rc = ::close(fd_);
        // Cleared before the error is thrown, so the destructor does not close the number again.
        fd_ = -1;
        if (rc != 0) throw FileError("close", path_, errno);
    }
}

// Gives up the lock and hands the open descriptor to the caller, who now has to close it; the
// result is -1 when there was none.
int RecordFile::Release() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
    return std::exchange(fd_, -1);
}

DescriptorCloser::~DescriptorCloser() {
    // Waits for the closes still running; destroying a std::thread that was not joined would end
    // the program.
    for (std::thread& thread : threads_) thread.join();
}

// The close runs on its own thread, so the caller does not wait for it. A negative number is
// ignored, so what Release returns can be passed on unchecked.
void DescriptorCloser::Close(int fd) {
    if (fd < 0) return;
    try {
        threads_.emplace_back([fd] { ::close(fd); });
    } catch (const std::exception&) {
        ::close(fd);  // no thread to be had: here, then
    }
}

// Returns holding an exclusive lock on the file that path_ led to when last checked. fd_ may then
// be another descriptor than before, so sizes and counts taken earlier no longer hold.
void RecordFile::Lock() {
    for (;;) {
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) throw FileError("lock", path_, errno);
        }
        // The file may have been replaced by rename while we waited: then the lock we
        // hold belongs to the old file, and the new one at the path must be locked.
        struct stat held {
        }, now{};
        if (::fstat(fd_, &held) != 0) throw FileError("lock", path_, errno);
        // Device and inode together identify a file. A path that has gone fails the test too;
        // reopening then makes the file anew or throws, depending on the mode.
        if (::stat(path_.c_str(), &now) == 0 && now.st_ino == held.st_ino &&
            now.st_dev == held.st_dev) {
            return;
        }
        ::close(fd_);
        fd_ = -1;
        OpenFd();
    }
}

void RecordFile::Unlock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

// The lock comes before the count, since two programs counting first would both write the same
// record number. The new record's number is returned. With a part record at the end, the cut count
// makes the new record overwrite it, while a count rounded up leaves it as a record of its own.
std::size_t AppendRecord(const std::string& path, std::size_t record_length, std::string_view bytes,
                         CountRule rule) {
    RecordFile file(path, record_length);
    RecordLock lock(file);
    std::size_t count = rule == CountRule::kRounded ? file.RoundedCount() : file.CutCount();
    file.Write(count + 1, bytes);
    return count + 1;
}

std::size_t CountOrDelete(RecordFile& database) {
    RecordLock lock(database);
    const std::size_t count = database.CutCount();
    // Deleted under the lock, so a program that also locks cannot append between the count and the
    // delete; one waiting in Lock then finds the path gone and reopens. A file holding only part
    // of a record counts 0 and goes as well.
    if (count == 0) DeleteFile(database.path());
    return count;
}

// ---- buffered sequential access

namespace {
constexpr std::size_t kBufferBytes = 1 << 18;
// Records of 129 bytes give 262144 / 129 = 2032. A record larger than the buffer still gives 1, so
// reading and writing always move on.
std::size_t RecordsPerBuffer(std::size_t record_length) {
    std::size_t n = kBufferBytes / record_length;
    return n == 0 ? 1 : n;
}
}  // namespace

namespace {

// The guarded views' mappings, for the SIGBUS handler: a fault inside one is a page the
// file lost, given a page of NUL bytes; any other is the program's own and is left to
// the action it had. A slot is free while its end is 0.
struct GuardedRange {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<CutWatch*> watch{nullptr};
};
constexpr std::size_t kGuardedRanges = 16;
// Fixed storage with atomic fields, because the signal handler walks it and may neither lock nor
// allocate.
GuardedRange g_guarded[kGuardedRanges];
struct sigaction g_previous_bus_action {};
std::uintptr_t g_page = 4096;

void OnBusError(int, siginfo_t* info, void*) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const std::uintptr_t page = g_page;
    for (GuardedRange& range : g_guarded) {
        // Free and half-claimed slots, with an end of 0 or 1, match no fault address inside a
        // mapping.
        if (at < range.start.load() || at >= range.end.load()) continue;
        // The read that faulted is made again once this returns, and reads NUL.
        void* lost = reinterpret_cast<void*>(at - at % page);
        // MAP_FIXED puts the new page in place of just the lost one, so the view's other pages
        // keep showing the file.
        if (::mmap(lost, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            if (CutWatch* watch = range.watch.load()) watch->MarkCut();
            return;
        }
    }
    ::sigaction(SIGBUS, &g_previous_bus_action, nullptr);  // faults again, as it would have
}

void InstallBusHandler() {
    // The static runs this once, even with several threads. The page size is stored before the
    // handler is installed, since the handler computes with it.
    static const bool installed = [] {
        g_page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &g_previous_bus_action) == 0;
    }();
    (void)installed;
}

// The slot taken for [start, end), or kGuardedRanges when all are in use.
std::size_t GuardRange(std::uintptr_t start, std::uintptr_t end, CutWatch* watch) {
    for (std::size_t i = 0; i < kGuardedRanges; ++i) {
        std::uintptr_t free = 0;
        // Claimed by setting the end to 1 (an empty range), then filled in.
        if (!g_guarded[i].end.compare_exchange_strong(free, 1)) continue;
        // The end is stored last because it makes the range live; sooner, a fault could match the
        // slot before its start and watch are in place.
        g_guarded[i].watch.store(watch);
        g_guarded[i].start.store(start);
        g_guarded[i].end.store(end);
        return i;
    }
    return kGuardedRanges;
}

void ReleaseRange(std::uintptr_t start) {
    for (GuardedRange& range : g_guarded) {
        // The test for an end above 1 passes over slots that are free or still being filled. The
        // end returns to 0 last, so no other thread can claim the slot while it is being cleared.
        if (range.end.load() > 1 && range.start.load() == start) {
            range.start.store(std::uintptr_t(-1));  // matches nothing while it is cleared
            range.watch.store(nullptr);
            range.end.store(0);
            return;
        }
    }
}

}  // namespace

// A cut shows up as NUL bytes and not as a failed read, so call this after the bytes have been
// used and before their result is kept.
void CutWatch::ThrowIfCut() const {
    if (cut()) throw FileError("read", path_, EIO, "it was cut shorter while it was read");
}

RecordView::RecordView(const RecordFile& file, std::size_t first, std::size_t count,
                       std::shared_ptr<CutWatch> watch)
    : length_(file.record_length()), first_(first), count_(count) {
    if (count == 0 || length_ == 0) return;
    InstallBusHandler();
    Map(file);
    const auto start = reinterpret_cast<std::uintptr_t>(map_);
    // The slot holds a bare pointer to the watch; watch_ keeps the object alive until the
    // destructor has released the slot. When no slot is free the mapping is undone by hand, as no
    // destructor runs for a constructor that throws.
    if (GuardRange(start, start + map_size_, watch.get()) == kGuardedRanges) {
        ::munmap(map_, map_size_);
        map_ = nullptr;
        throw FileError("map", file.path(), EMFILE, "too many guarded views at once");
    }
    watch_ = std::move(watch);
}

RecordView::RecordView(const RecordFile& file, std::size_t first, std::size_t count)
    : length_(file.record_length()), first_(first), count_(count) {
    if (count == 0 || length_ == 0) return;
    Map(file);
}

// mmap takes only offsets on a page boundary, so the mapping starts early and bytes_ skips the
// difference. With pages of 4096 and records of 129, record 101 starts at 12900: the mapping
// begins at 12288 and bytes_ points 612 bytes into it. first_ must be at least 1.
void RecordView::Map(const RecordFile& file) {
    static const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = static_cast<std::uint64_t>(first_ - 1) * length_;
    const std::uint64_t aligned = start - start % page;
    map_size_ = static_cast<std::size_t>(start - aligned) + count_ * length_;
    // Populated at once: one call maps the pages the page cache holds, where a fault
    // each would cost more than the reading.
    void* at = ::mmap(nullptr, map_size_, PROT_READ, MAP_SHARED | MAP_POPULATE, file.fd_,
                      static_cast<off_t>(aligned));
    if (at == MAP_FAILED) throw FileError("map", file.path(), errno);
    map_ = at;
    bytes_ = static_cast<const char*>(at) + (start - aligned);
}

// Copies the records instead of mapping them. The view points into the caller's buffer, which has
// to outlive it and must not be resized or refilled meanwhile.
RecordView::RecordView(const RecordFile& file, std::size_t first, std::size_t count,
                       std::string& buffer)
    : length_(file.record_length()), first_(first), count_(count) {
    if (count == 0 || length_ == 0) return;
    file.ReadMany(first, count, buffer);
    bytes_ = buffer.data();
}

// The slot is released before the unmapping; afterwards the addresses could go to another mapping
// while still guarded. A view that is empty or uses a buffer has no mapping and nothing to undo.
RecordView::~RecordView() {
    if (map_ == nullptr) return;
    if (watch_) ReleaseRange(reinterpret_cast<std::uintptr_t>(map_));
    ::munmap(map_, map_size_);
}

// The mapping, its size, its watch and the pointer into it must change hands together, or a
// destructor would unmap with the wrong size or leave a slot taken.
void RecordView::Swap(RecordView& other) noexcept {
    std::swap(map_, other.map_);
    std::swap(map_size_, other.map_size_);
    std::swap(watch_, other.watch_);
    std::swap(bytes_, other.bytes_);
    std::swap(length_, other.length_);
    std::swap(first_, other.first_);
    std::swap(count_, other.count_);
}

RecordWindows::RecordWindows(const RecordFile& file, std::size_t count)
    : file_(file),
      per_window_(std::max<std::size_t>(1, kRecordWindowBytes / file.record_length())),
      count_(count) {}

// Finds record n, from 1 to count_, in a held window or maps the window that contains it. With 100
// records to a window, record 250 has index 2, whose window starts at record 201. Mapping a new
// window may drop the one least recently used, and with it the bytes that earlier results point
// into.
std::string_view RecordWindows::Record(std::size_t n) {
    const std::size_t index = (n - 1) / per_window_;
    Window* oldest = nullptr;
    for (Window& w : windows_) {
        if (w.index == index) {
            w.used = ++uses_;
            return w.view.Record(n);
        }
        if (oldest == nullptr || w.used < oldest->used) oldest = &w;
    }
    const std::size_t first = index * per_window_ + 1;
    // Mapped before an old window is given up, so a failure leaves the held ones as they were. The
    // last window stops at count_.
    RecordView view(file_, first, std::min(per_window_, count_ - first + 1));
    if (windows_.size() < kWindows) {
        windows_.push_back(Window{index, std::move(view), ++uses_});
        return windows_.back().view.Record(n);
    }
    *oldest = Window{index, std::move(view), ++uses_};
    return oldest->view.Record(n);
}

// Reading 10 records from record 5 sets last_ to 14 and number_ to 4, the record before the first.
// A count of 0 makes the two equal, and Refill ends at once.
RecordReader::RecordReader(const RecordFile& file, std::size_t count, std::size_t first)
    : file_(file), length_(file.record_length()), last_(first + count - 1), number_(first - 1) {}

// Loads the records after number_, as many as fit the buffer or remain, and returns false when
// none do. number_ itself does not move here. Records past the end of the file come as NUL bytes,
// because end_ follows the count asked for and not the bytes read.
bool RecordReader::Refill() {
    if (number_ >= last_) return false;
    std::size_t records = std::min(RecordsPerBuffer(length_), last_ - number_);
    file_.ReadMany(number_ + 1, records, buffer_);
    next_ = buffer_.data();
    end_ = next_ + records * length_;
    return true;
}

RecordWriter::RecordWriter(RecordFile& file, std::size_t first) : file_(file), next_(first) {
    buffer_.reserve(RecordsPerBuffer(file.record_length()) * file.record_length());
}

RecordWriter::~RecordWriter() {
    try {
        Flush();
    } catch (...) {
        // A destructor cannot report; callers Flush() explicitly to see failures.
    }
}

// Each record is brought to the full length before it joins the buffer, since Flush finds the
// number of records by dividing the buffer's size. A full buffer is written at once, so Put can
// throw a write error that belongs to earlier records.
void RecordWriter::Put(std::string_view record) {
    std::string padded(record.substr(0, file_.record_length()));
    padded.resize(file_.record_length(), '\0');
    buffer_ += padded;
    ++written_;
    if (buffer_.size() >= RecordsPerBuffer(file_.record_length()) * file_.record_length()) Flush();
}

void RecordWriter::Flush() {
    if (buffer_.empty()) return;
    std::size_t records = buffer_.size() / file_.record_length();
    std::string pending;
    // Emptied before the write: if WriteMany throws, the destructor's Flush finds nothing and does
    // not try the same records again. next_ moves on only after a write that succeeded.
    pending.swap(buffer_);
    file_.WriteMany(next_, pending);
    next_ += records;
    buffer_.reserve(pending.capacity());
}

std::string ReadTextFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file reads as an empty text; any other failure to open it throws.
        if (errno == ENOENT) return {};
        throw FileError("open", path, errno);
    }
    std::string text;
    char buffer[1 << 14];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            throw FileError("read", path, e);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// CR, LF and CR LF each end a line: "a\r\nb\n\nc" gives a, b, an empty line and c. A line end at
// the very end of the text adds no empty line after it, and an empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

}  // namespace mx
