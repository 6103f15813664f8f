// "MXL-IBBS.LOG": the processor's text log, opened once per run and only appended to.
#pragma once

#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/text_log.hpp"

namespace mx::ibbs {

class IbbsLog {
  public:
    // Opens the log at path, creating it; a log of at most 1 byte is new and first
    // gets the creation line and an empty line.
    IbbsLog(const std::string& path, const Clock& clock);

    // ">mm-dd-yyyy hh:mm:ss MXL " and the text, as one line.
    void Line(std::string_view text);
    void Close() { log_.Close(); }
    const std::string& path() const { return log_.path(); }

  private:
    TextLog log_;
    const Clock& clock_;
};

}  // namespace mx::ibbs
