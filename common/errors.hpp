// Failures carried from the file layer up to each program's one way out.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace mx {

// A file operation that failed: what was attempted, on which file, and why.
class FileError : public std::runtime_error {
  public:
    FileError(std::string operation, std::string path, int error_number);
    // With a reason of our own in place of the system's text for error_number.
    FileError(std::string operation, std::string path, int error_number, std::string_view reason);
    const std::string& operation() const { return operation_; }
    const std::string& path() const { return path_; }
    int error_number() const { return errno_; }

  private:
    std::string operation_;
    std::string path_;
    int errno_;
};

}  // namespace mx
