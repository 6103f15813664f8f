#include "common/text_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/errors.hpp"
#include "common/fault.hpp"
#include "common/files.hpp"

namespace mx {

TextLog::TextLog(std::string path) : path_(std::move(path)) {
    if (!FileExists(path_)) FaultPoint(FaultStep::kCreate, "create", path_);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                 0666);  // the umask decides who else may append
    if (fd_ < 0) throw FileError("open", path_, errno);
}

TextLog::~TextLog() {
    if (fd_ >= 0) ::close(fd_);
}

void TextLog::Write(std::string_view line) {
    if (fd_ < 0) throw FileError("write", path_, EBADF);
    std::string bytes(line);
    bytes += "\r\n";
    const std::size_t whole = FaultWrite("write", path_, bytes.size());
    // O_APPEND puts every line at the end of the file as it is now, in one write.
    std::size_t done = 0;
    while (done < whole) {
        ssize_t n = ::write(fd_, bytes.data() + done, whole - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError("write", path_, errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (whole < bytes.size()) FaultTorn();
}

void TextLog::Close() {
    if (fd_ >= 0) {
        int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0) throw FileError("close", path_, errno);
    }
}

}  // namespace mx
