// Text logs: lines ended by CR LF, appended at the end of the file.
#pragma once

#include <string>
#include <string_view>

namespace mx {

class TextLog {
  public:
    // Opens (creating when missing) the log for appending.
    explicit TextLog(std::string path);
    ~TextLog();
    TextLog(const TextLog&) = delete;
    TextLog& operator=(const TextLog&) = delete;

    // Appends the line and CR LF in one write at the end of the file, so lines that
    // other programs append meanwhile are kept whole.
    void Write(std::string_view line);
    void Close();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
};

// 71 equals signs: the separator line of the door and the maintenance utility.
inline constexpr std::string_view kLogSeparator =
    "=======================================================================";

}  // namespace mx
