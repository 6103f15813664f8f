#include "tests/ibbs/board.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

namespace mx::ibbs::test {

std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF in:\n" << text;
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

Board::Board(int node, bool coordinator) {
    for (const char* sub : {"wall", "ibbs", "data", "netmail", "inbound", "logs"}) {
        ::mkdir(Dir(sub).c_str(), 0755);
    }
    config = ConfigRecord::Defaults();
    config.own_address = "1:234/" + std::to_string(node);
    config.route_address = "1:234/1";
    config.wall_path = Dir("wall");
    config.ibbs_path = Dir("ibbs");
    config.data_path = Dir("data");
    config.netmail_path = Dir("netmail");
    config.inbound_path = Dir("inbound");
    config.logs_path = Dir("logs");
    config.coordinator_flag = coordinator ? ConfigRecord::kOn : ConfigRecord::kOff;
    config.own_zone = 1;
    config.own_net = 234;
    config.own_node = static_cast<std::int16_t>(node);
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

ThreeBoards::ThreeBoards() {
    hub.NodeList(
        {Node(1, 234, 1, "The Hub"), Node(1, 234, 2, "Board Two"), Node(1, 234, 3, "Board Three")});
    boards = {{1, &hub}, {2, &two}, {3, &three}};
}

std::vector<std::string> ThreeBoards::Carried(const Board& from) const {
    return Carry(from, hub, boards);
}

void ThreeBoards::Run(const Board& board, const char* word, const std::string& when) const {
    Outcome run = board.Run({word}, when);
    ASSERT_EQ(run.status, 0) << word << ": " << run.out << run.err;
}

std::vector<std::string> Carry(const Board& from, const Board& hub,
                               const std::map<int, const Board*>& boards) {
    std::vector<std::string> carried;
    for (const std::string& name : from.List("data")) {
        const Board& to = name.ends_with(".TBI") ? hub : *boards.at(std::stoi(name.substr(3, 5)));
        std::filesystem::rename(from.File("data", name), to.File("inbound", name));
        carried.push_back(name);
    }
    for (const std::string& name : from.List("netmail")) {
        std::filesystem::remove(from.File("netmail", name));
    }
    return carried;
}

}  // namespace mx::ibbs::test
