#include "tests/ibbs/board.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/board_config.hpp"

namespace mx::ibbs::test {

Board::Board(int node, bool coordinator) {
    for (const char* sub : {"wall", "ibbs", "data", "netmail", "inbound", "logs"}) {
        ::mkdir(Dir(sub).c_str(), 0755);
    }
    config = mx::test::BoardConfig(root.path(), 1, 234, node);
    config.route_address = "1:234/1";
    config.coordinator_flag = coordinator ? ConfigRecord::kOn : ConfigRecord::kOff;
    config.bbs_name = "Board " + std::to_string(node);
    WriteConfig();
}

void Board::WriteConfig() const {
    Write("ibbs", "MXL-IBBS.CFG", config.Encode());
    Write("wall", "MURALIX.CFG", config.Encode());
}

std::vector<std::string> Board::List(std::string_view sub) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir(sub))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace mx::ibbs::test
