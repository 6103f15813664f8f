/*
 * Builds the text of a FileError once, when it is constructed, and keeps the operation, path and
 * error number beside it for handlers that need them apart.
 */
#include "common/errors.hpp"

#include <cstring>

namespace mx {

namespace {
std::string Describe(const std::string& operation, const std::string& path, int error_number,
                     std::string_view reason = {}) {
    std::string text("cannot ");
    text.append(operation).append(" ").append(path);
    // A given reason replaces the system's text; with neither a reason nor a nonzero error number
    // the message ends at the path.
    if (!reason.empty()) {
        text.append(": ").append(reason);
    } else if (error_number != 0) {
        text.append(": ").append(std::strerror(error_number));
    }
    return text;
}
}  // namespace

FileError::FileError(std::string operation, std::string path, int error_number)
    : std::runtime_error(Describe(operation, path, error_number)),
      operation_(std::move(operation)),
      path_(std::move(path)),
      errno_(error_number) {}

FileError::FileError(std::string operation, std::string path, int error_number,
                     std::string_view reason)
    : std::runtime_error(Describe(operation, path, error_number, reason)),
      operation_(std::move(operation)),
      path_(std::move(path)),
      errno_(error_number) {}

}  // namespace mx
