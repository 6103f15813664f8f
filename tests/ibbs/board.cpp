/*
 * Gives tests a temporary board tree and moves packets between several such trees. A Board makes
 * its directories first, then fills its configuration and writes it to disk, since the files go
 * into those directories. ThreeBoards joins a hub and two boards, and Carry plays the mailer
 * between one board's outbound run and another's inbound run.
 */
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

// A change to config reaches the program only after this is called again.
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
    // Only the hub gets a node list here.
    hub.NodeList(
        {Node(1, 234, 1, "The Hub"), Node(1, 234, 2, "Board Two"), Node(1, 234, 3, "Board Three")});
    boards = {{1, &hub}, {2, &two}, {3, &three}};
}

std::vector<std::string> ThreeBoards::Carried(const Board& from) const {
    return Carry(from, hub, boards);
}

void ThreeBoards::Run(const Board& board, const char* word, const std::string& when) const {
    Outcome run = board.Run({word}, when);
    // A failed ASSERT leaves this helper, not the calling test.
    ASSERT_EQ(run.status, 0) << word << ": " << run.out << run.err;
}

std::vector<std::string> Carry(const Board& from, const Board& hub,
                               const std::map<int, const Board*>& boards) {
    std::vector<std::string> carried;
    for (const std::string& name : from.List("data")) {
        // "MXL00002.TBO" gives "00002", so board 2; at() throws for a number not in the map.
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
