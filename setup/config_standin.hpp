// LoadConfig, ConfigError and the node-list names now come from common/.
#pragma once

#include "common/config.hpp"
#include "common/wall_files.hpp"
