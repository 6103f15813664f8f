// The configuration editor: every setting on one screen, changed by letter, and both
// configuration files written on "Exit & Save".
#pragma once

#include <optional>
#include <string>

#include "common/records.hpp"
#include "setup/tools.hpp"

namespace mx::setup {

// What the editor works on between loading and saving: the record as loaded (or the
// defaults) and the lockout days as typed, which may hold a fraction until saved.
struct ConfigDraft {
    ConfigRecord record;
    std::string lockout_days;
    // On a first run, the letters of the default paths left empty as too long.
    std::string cut_defaults;
};

// A directory by its absolute path, without a trailing "/".
std::string AbsoluteDirectory(const std::string& directory);
// The draft of the wall directory's "MURALIX.CFG", or of the defaults when it is
// absent: the wall's layout under that directory ("ibbs", "data", "netmail",
// "inbound", "logs"), by absolute paths.
ConfigDraft LoadDraft(const std::string& wall_directory);
// The record as it is stored: texts cut to their fields, days rounded, and the own
// zone, net and node parsed from the stored own address. False in well_formed when
// that address is not zone:net/node.
struct SavedConfig {
    ConfigRecord record;
    bool well_formed = true;
};
SavedConfig FinishDraft(const ConfigDraft& draft);

}  // namespace mx::setup
