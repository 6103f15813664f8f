// The names of the files the four programs share, and where the logs go. Every program
// finds these names case-insensitively in their directory (see FilePath).
#pragma once

#include <string>
#include <string_view>

namespace mx {

struct ConfigRecord;

// Configuration: the wall directory's and the IBBS directory's copy of one record.
inline constexpr std::string_view kWallConfigName = "MURALIX.CFG";
inline constexpr std::string_view kIbbsConfigName = "MXL-IBBS.CFG";

// Under the wall path.
inline constexpr std::string_view kUserDatabaseName = "PLAYER.DAT";
inline constexpr std::string_view kUserPackName = "PLAYER.PAK";
inline constexpr std::string_view kQuoteDatabaseName = "MURALIX.DAT";
inline constexpr std::string_view kQuotePackName = "MURALIX.PAK";
inline constexpr std::string_view kExportName = "MURALIX.EXP";
// The export file moved aside by the inter-BBS processor while its records are sent.
inline constexpr std::string_view kHeldExportName = "MXL-IBBS.EXP";
inline constexpr std::string_view kCountdownName = "MX-MAINT.TWC";
inline constexpr std::string_view kCountdownScratchName = "MX-MAINT.TMP";
// The user phase's decision for the twitted users, kept until the run is complete.
inline constexpr std::string_view kCountdownJournalName = "MX-MAINT.JNL";
inline constexpr std::string_view kTopTwitsScratchName = "MURALIX.TTN";
inline constexpr std::string_view kTopTwitsName = "MURALIX.TTT";

// Removal from every wall: the lines waiting to be sent, and those applied, kept a while
// so a post that arrives after its removal stays off the wall.
inline constexpr std::string_view kRemovalQueueName = "MURALIX.RMQ";
inline constexpr std::string_view kKeptRemovalsName = "MURALIX.RMK";

// The title screen; the five backdrops are named by BackdropFor (common/wall_view).
inline constexpr std::string_view kTitleScreenName = "0.SCN";

// Text lists the sysop keeps by hand.
inline constexpr std::string_view kLockoutListName = "MURALIX.BUS";
inline constexpr std::string_view kBadWordListName = "MURALIX.BAD";

// The node list: its source and the compiled list.
inline constexpr std::string_view kNodeSourceName = "MXL-NODE.LST";
inline constexpr std::string_view kNodeListName = "MXL-NODE.DAT";

// Logs: the door's and maintenance's shared log and the inter-BBS log go under the
// configured log path; the door kit's diagnostics stay in the wall directory.
inline constexpr std::string_view kWallLogName = "MURALIX.LOG";
inline constexpr std::string_view kIbbsLogName = "MXL-IBBS.LOG";
inline constexpr std::string_view kKitLogName = "MXKIT.LOG";

// The log path as configured (trailing blanks removed), "/", the log's name.
std::string WallLogPath(std::string_view logs_path);
std::string IbbsLogPath(std::string_view logs_path);
std::string WallLogPath(const ConfigRecord& config);
std::string IbbsLogPath(const ConfigRecord& config);

}  // namespace mx
