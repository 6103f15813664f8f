// Stand-in until common/config.hpp offers LoadConfig and ConfigError.
#pragma once

#include <stdexcept>
#include <string>

#include "common/config.hpp"

namespace mx {

class ConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline ConfigRecord LoadConfig(const std::string& path) {
    auto config = ReadConfig(path);
    if (!config) throw ConfigError(path + ": the configuration file is missing");
    return *config;
}

inline constexpr std::string_view kNodeListName = "MXL-NODE.DAT";
inline constexpr std::string_view kNodeSourceName = "MXL-NODE.LST";

}  // namespace mx
