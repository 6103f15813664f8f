// Reading and writing "MURALIX.CFG" and "MXL-IBBS.CFG".
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/records.hpp"
#include "common/wall_files.hpp"

namespace mx {

// The configuration cannot be used; the text names the file and the reason.
class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole record of the file at path, read without writing or creating anything.
// Throws ConfigError when the file is missing ("PATH is missing"), shorter than the
// record ("PATH is too short (N bytes, the record needs 512)") or cannot be read
// ("cannot open PATH: reason"): a part record would leave the paths to chance.
ConfigRecord LoadConfig(const std::string& path);

// Record 1 of the file, or nothing when it is absent (missing or under 2 bytes). A file
// shorter than the record reads as if padded with NUL bytes. Opened read-only.
std::optional<ConfigRecord> ReadConfig(const std::string& path);

// Parses own_address into own_zone, own_net and own_node (done at every save).
// Returns false when the address is not of the form zone:net/node.
bool DeriveOwnNumbers(ConfigRecord& record);

// Writes the record as record 1 of "MURALIX.CFG" in wall_directory, then of
// "MXL-IBBS.CFG" in the record's ibbs_path (trailing blanks removed). Neither file is
// deleted first; the record fills the whole 512 bytes. Each file is written to a
// temporary file beside it and renamed over it, so a failed write leaves the old file.
void WriteConfigFiles(const ConfigRecord& record, std::string_view wall_directory = ".");

}  // namespace mx
