// How a job fails: the step codes a failed run reports, and a job that refuses to go on.
#pragma once

#include <stdexcept>
#include <string_view>

namespace mx::ibbs {

// The step in progress; a failure prints its code. A job names its step before the
// files that step touches.
enum class JobStep {
    kStartUp,
    kExportOrNodeListTest,
    kSendOrNodeListInstall,
    kWallPacketTest,
    kAutoTwit,
    kWallMerge,
    kCoordinatorAutoTwit,
    kLockoutPacketTest,
    kLockoutMerge,
};

struct StepCode {
    JobStep step;
    std::string_view code;
    std::string_view covers;  // what a failure under this code was doing
};

inline constexpr StepCode kStepCodes[] = {
    {JobStep::kStartUp, "ERROR:001",
     "the configuration load, the log, the status screen, and every step of a job that "
     "names none of its own (co-ordinator outbound, lockout, node list, and co-ordinator "
     "inbound up to its first user lookup)"},
    {JobStep::kExportOrNodeListTest, "ERROR:003",
     "outbound: the export file or the removal queue and its records; inbound: the received "
     "node-list packet"},
    {JobStep::kSendOrNodeListInstall, "ERROR:004",
     "outbound: the collection file, the packet and its message (of quotes or of removals); "
     "inbound: installing the received node list"},
    {JobStep::kWallPacketTest, "ERROR:005",
     "inbound: the received wall packet's test, or the removal packet's"},
    {JobStep::kAutoTwit, "ERROR:006", "inbound: the user lookup of an auto-twit"},
    {JobStep::kWallMerge, "ERROR:007",
     "inbound: the duplicate test and the append to the wall, or the removal of lines from it"},
    {JobStep::kCoordinatorAutoTwit, "ERROR:010",
     "co-ordinator inbound: the user lookup of an auto-twit, and the wall and export file "
     "for the rest of the job"},
    {JobStep::kLockoutPacketTest, "ERROR:030", "inbound: the received lockout packet's test"},
    {JobStep::kLockoutMerge, "ERROR:031",
     "inbound: reading the lockout packet and appending to the lockout list"},
};

constexpr bool StepsInOrder() {
    int i = 0;
    for (const StepCode& entry : kStepCodes) {
        if (static_cast<int>(entry.step) != i++) return false;
    }
    return i == static_cast<int>(JobStep::kLockoutMerge) + 1;
}
static_assert(StepsInOrder(), "every step once, in the order of the enum");

// "ERROR:" and the step's three digits.
constexpr std::string_view CodeOf(JobStep step) {
    return kStepCodes[static_cast<int>(step)].code;
}

// The text says what and why: a packet number that does not fit its name, a path the
// tosser cannot carry, a header value out of range, a list that is missing.
class JobError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace mx::ibbs
