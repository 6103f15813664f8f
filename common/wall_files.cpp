/*
 * Builds the paths of the wall log and the inter-BBS log by handing the log directory and a fixed
 * name to FilePath; the ConfigRecord overloads pass on logs_path.
 */
#include "common/wall_files.hpp"

#include "common/files.hpp"
#include "common/records.hpp"

namespace mx {

std::string WallLogPath(std::string_view logs_path) {
    return FilePath(logs_path, kWallLogName);
}

std::string IbbsLogPath(std::string_view logs_path) {
    return FilePath(logs_path, kIbbsLogName);
}

std::string WallLogPath(const ConfigRecord& config) {
    return WallLogPath(config.logs_path);
}

std::string IbbsLogPath(const ConfigRecord& config) {
    return IbbsLogPath(config.logs_path);
}

}  // namespace mx
