/*
 * Lays an address and six directory paths over the default configuration; it only composes values
 * and creates nothing on disk.
 */
#include "tests/support/board_config.hpp"

namespace mx::test {

ConfigRecord BoardConfig(const std::string& root, int zone, int net, int node) {
    ConfigRecord config = ConfigRecord::Defaults();
    config.own_address =
        std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    // Stored in 16 bits: a number above 32767 would no longer agree with the text address.
    config.own_zone = static_cast<std::int16_t>(zone);
    config.own_net = static_cast<std::int16_t>(net);
    config.own_node = static_cast<std::int16_t>(node);
    config.wall_path = root + "/wall";
    config.ibbs_path = root + "/ibbs";
    config.data_path = root + "/data";
    config.netmail_path = root + "/netmail";
    config.inbound_path = root + "/inbound";
    config.logs_path = root + "/logs";
    return config;
}

}  // namespace mx::test
