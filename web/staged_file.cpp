#include "web/staged_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/errors.hpp"
#include "common/fault.hpp"
#include "common/files.hpp"

namespace mx::web {

namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

std::string StagingName(const std::string& target) {
    const auto slash = target.rfind('/');
    const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, name_at) + "." + target.substr(name_at) + ".tmp-" +
           std::to_string(::getpid());
}

}  // namespace

StagedFile::StagedFile(std::string target)
    : target_(std::move(target)), staging_(StagingName(target_)) {
    FaultPoint(FaultStep::kCreate, "write", target_);
    // Readable by the web server as far as the umask allows.
    fd_ = ::open(staging_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw FileError("write", target_, errno);
    buffer_.reserve(kBufferBytes);
}

StagedFile::~StagedFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(staging_.c_str());
}

void StagedFile::Write(std::string_view text) {
    if (fd_ < 0) throw FileError("write", target_, EBADF);
    buffer_ += text;
    if (buffer_.size() >= kBufferBytes) Flush();
}

void StagedFile::Flush() {
    std::string_view rest(buffer_);
    if (!rest.empty()) FaultPoint(FaultStep::kWrite, "write", target_);
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("write", target_, errno);
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
}

void StagedFile::Finish() {
    Flush();
    // No fsync: the pages are written again by the next run, and a rename over a file
    // on the usual Linux file systems already orders the data before the new name.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw FileError("write", target_, errno);
}

void StagedFile::Commit() {
    if (fd_ >= 0) Finish();
    ReplaceFile(staging_, target_);
    committed_ = true;
}

}  // namespace mx::web
