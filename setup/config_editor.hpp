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
};

// The draft of the wall directory's "MURALIX.CFG", or of the defaults when it is absent.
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
