#include "ibbs/ibbs_log.hpp"

#include "common/files.hpp"
#include "common/text.hpp"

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
    // Names and texts from other boards and from the inbound directory reach the log
    // here: no control byte of theirs may end the line or reach a sysop's terminal.
    line.append(DateText(now)).append(" ").append(TimeText(now)).append(" MXL ");
    line.append(Printable(text));
    log_.Write(line);
}

}  // namespace mx::ibbs
