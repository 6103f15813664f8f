// Reading and writing "MURALIX.CFG" and "MXL-IBBS.CFG".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/records.hpp"

namespace mx {

inline constexpr std::string_view kWallConfigName = "MURALIX.CFG";
inline constexpr std::string_view kIbbsConfigName = "MXL-IBBS.CFG";

// Record 1 of the file, or nothing when it is absent (missing or under 2 bytes). A file
// shorter than the record reads as if padded with NUL bytes.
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
