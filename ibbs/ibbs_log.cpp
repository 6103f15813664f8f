#include "ibbs/ibbs_log.hpp"

#include "common/files.hpp"

namespace mx::ibbs {

IbbsLog::IbbsLog(const std::string& path, const Clock& clock) : log_(path), clock_(clock) {
    if (FileSize(path) <= 1) {
        DateTime now = clock_.Now();
        log_.Write(" << MXL_IBBS Log Created on " + DateText(now) + " at " + TimeText(now) + " >>");
        log_.Write("");
    }
}

void IbbsLog::Line(std::string_view text) {
    DateTime now = clock_.Now();
    std::string line(">");
    line.append(DateText(now)).append(" ").append(TimeText(now)).append(" MXL ").append(text);
    log_.Write(line);
}

}  // namespace mx::ibbs
