// The maintenance run: start-up, configuration, the log, the phases in their order,
// the run counters and the summary.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/console.hpp"
#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text_log.hpp"

namespace mx::maint {

inline constexpr std::string_view kTitle = "MURALIX Maintainance Utility v" MURALIX_VERSION;

struct MaintenanceTotals {
    long quotes_deleted = 0;
    long users_deleted = 0;
    long twitted_users_updated = 0;
    long new_twitted_users = 0;
};

// What every phase reads and updates while the run lasts.
struct RunState {
    RunState(const ConfigRecord& config, std::string today, TextLog& log, Console& console)
        : config(config), today(std::move(today)), log(log), console(console) {}

    // A file of the wall directory (the configuration's wall path).
    std::string WallFile(std::string_view bare_name) const;
    // A line shown in colour and written to the log with the same text.
    void Announce(int colour, std::string_view line);
    // Puts what was printed on a watching terminal now (a "Please Wait" must show while
    // the pack runs); plain output to a file or pipe goes out at the end.
    void ShowNow();

    ConfigRecord config;
    std::string today;  // mm-dd-yyyy, taken once when the run starts
    TextLog& log;
    Console& console;
    MaintenanceTotals totals;
    bool quote_marked = false;
    bool user_marked = false;
    bool lockout_ended = false;
};

// The whole run with "MURALIX.CFG" at config_path. Returns the totals; a configuration
// that cannot be used throws ConfigError before anything else is touched, a failing
// file operation throws FileError where it happens.
MaintenanceTotals RunMaintenance(Console& console, const Clock& clock,
                                 const std::string& config_path);

}  // namespace mx::maint
