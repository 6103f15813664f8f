/*
 * Fills closed descriptors 0 to 2 with /dev/null in ascending order, as open returns the lowest
 * free number.
 */
#include "common/descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace mx {

void HoldStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            ::dup2(null_fd, fd);
            ::close(null_fd);
        }
    }
}

}  // namespace mx
