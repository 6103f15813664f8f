// A web file written beside its final name and renamed over it once complete, so the
// web server never serves half a page and a failed run leaves the old file in place.
#pragma once

#include <string>
#include <string_view>

#include "web/output.hpp"

namespace mx::web {

class StagedFile final : public Output {
  public:
    // Creates the staging file "DIR/.NAME.tmp-PID" beside target. Failures name the
    // target, the file the sysop knows.
    explicit StagedFile(std::string target);
    // Removes the staging file unless it was committed.
    ~StagedFile() override;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void Write(std::string_view text) override;
    // Writes what is buffered and closes the staging file; it is complete.
    void Finish();
    // Renames the finished staging file over the target.
    void Commit();
    const std::string& target() const { return target_; }

  private:
    void Flush();
    std::string target_;
    std::string staging_;
    std::string buffer_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace mx::web
