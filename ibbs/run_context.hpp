// What every job of a run works with: the configuration and the values taken from it,
// the clock, the log, the status screen, the netmail writer and the step whose code a
// failure reports.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.hpp"
#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "ibbs/ibbs_log.hpp"
#include "ibbs/job_error.hpp"
#include "ibbs/netmail.hpp"
#include "ibbs/packets.hpp"
#include "ibbs/status_screen.hpp"

namespace mx::ibbs {

struct RunContext {
    RunContext(const ConfigRecord& record, const Clock& clock, IbbsLog& log, StatusScreen& screen,
               JobStep& step)
        : config(record),
          coordinator(FlagIsOn(record.coordinator_flag)),
          own_address(TrimRight(record.own_address)),
          route_address(TrimRight(record.route_address)),
          clock(clock),
          log(log),
          screen(screen),
          netmail(record, clock, log),
          step(step) {}

    // The step a failure from here on is reported with.
    void Step(JobStep now) { step = now; }

    std::string WallFile(std::string_view name) const { return FilePath(config.wall_path, name); }
    // A packet this board sends, in the data directory, by the full path its message's
    // subject names (JobError when the tosser could not carry it).
    std::string SentPacketPath(std::string_view name) const {
        return AttachablePath(config.data_path, name);
    }
    std::string InboundFile(std::string_view name) const {
        return FilePath(config.inbound_path, name);
    }
    // The processor's own files, in its current directory (the IBBS directory).
    std::string LocalFile(std::string_view name) const { return LocalPath(name); }

    // A received file that cannot be used: logged, and the job goes on with the others;
    // the run then ends with a failure status naming each.
    void Refuse(const std::string& why) {
        log.Line(why);
        refused.push_back(why);
    }

    ConfigRecord config;
    bool coordinator;
    std::string own_address;    // trailing blanks removed
    std::string route_address;  // trailing blanks removed
    const Clock& clock;
    IbbsLog& log;
    StatusScreen& screen;
    NetmailWriter netmail;
    JobStep& step;
    std::vector<std::string> refused;
    // How long a received packet must stay unchanged before it is taken: its writer is
    // done with it by then. In-process tests that write their packets whole set 0.
    std::chrono::milliseconds settle_time{250};
    // Closes the packets the run removed, beside the rest of its work.
    DescriptorCloser closer;
};

// The start line of a job: "Starting " + program + " in" + mode + "Mode".
inline void LogStart(RunContext& run, std::string_view program, std::string_view mode) {
    std::string line = "Starting ";
    line.append(program).append(" in").append(mode).append("Mode");
    run.log.Line(line);
}

// Writes the message (logged by the writer) and shows where it went.
inline void PostMessage(RunContext& run, const PreparedMessage& message) {
    run.netmail.Post(message);
    run.screen.Show(kDestination, message.to.text);
}

}  // namespace mx::ibbs
