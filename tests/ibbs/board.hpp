// A board's whole tree for inter-BBS tests (wall, IBBS, data, netmail, inbound and logs
// directories under one temporary root), records written and read back, and the
// processor run in the IBBS directory under faketime.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/records.hpp"
#include "common/text.hpp"
#include "tests/support/records.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx::ibbs::test {

using mx::test::Bytes;
using mx::test::CrLfLines;
using mx::test::Node;
using mx::test::Outcome;
using mx::test::Records;

inline QuoteRecord Quote(const std::string& text, const std::string& by = "Jo Smith",
                         char twitted = 'N', const std::string& at = "Far Away BBS") {
    QuoteRecord q;
    q.text = text;
    q.colour = 11;
    q.posted_by = by;
    q.posted_at = at;
    q.author_twitted = twitted;
    q.posted_on = "12-20-1999";
    q.continuation = 'N';
    return q;
}

inline UserRecord User(const std::string& name, char twit_flag = 'N') {
    UserRecord u;
    u.name = name;
    u.first_date = "01-01-1999";
    u.last_date = "12-01-1999";
    u.last_time = "21:07";
    u.twit_flag = twit_flag;
    return u;
}

inline std::vector<std::string> Texts(const std::vector<QuoteRecord>& quotes) {
    std::vector<std::string> out;
    for (const QuoteRecord& q : quotes) out.push_back(TrimRight(q.text));
    return out;
}

// Runs the program (build/bin/mxl-ibbs unless named) in directory at the given local
// time, the clock standing still ("yyyy-mm-dd hh:mm:ss"); with address_space, in no more
// address space than that many bytes.
inline Outcome RunIbbs(const std::string& directory, const std::vector<std::string>& arguments,
                       const std::string& when = "1999-12-24 03:15:00",
                       std::uint64_t address_space = 0,
                       const std::string& program = MURALIX_BIN_DIR "/mxl-ibbs") {
    std::vector<std::string> command = {program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    mx::test::ProgramRun run{directory, command, when};
    run.address_space = address_space;
    return mx::test::RunProgram(run);
}

class Board {
  public:
    // A board at 1:234/node routing to 1:234/1; the co-ordinator when coordinator is set.
    explicit Board(int node, bool coordinator = false);

    // Writes config into ibbs/MXL-IBBS.CFG (and the wall's MURALIX.CFG).
    void WriteConfig() const;

    std::string Dir(std::string_view sub) const { return root / std::string(sub); }
    std::string File(std::string_view sub, std::string_view name) const {
        return Dir(sub) + "/" + std::string(name);
    }
    std::string Read(std::string_view sub, std::string_view name) const {
        return root.Read(std::string(sub) + "/" + std::string(name));
    }
    void Write(std::string_view sub, std::string_view name, std::string_view bytes) const {
        root.Write(std::string(sub) + "/" + std::string(name), bytes);
    }
    bool Exists(std::string_view sub, std::string_view name) const {
        return root.Exists(std::string(sub) + "/" + std::string(name));
    }
    // The names in a directory, sorted.
    std::vector<std::string> List(std::string_view sub) const;

    std::vector<QuoteRecord> Wall() const {
        return Records<QuoteRecord>(Read("wall", "MURALIX.DAT"));
    }
    std::vector<QuoteRecord> Export() const {
        return Records<QuoteRecord>(Read("wall", "MURALIX.EXP"));
    }
    void Wall(const std::vector<QuoteRecord>& q) const { Write("wall", "MURALIX.DAT", Bytes(q)); }
    void Export(const std::vector<QuoteRecord>& q) const { Write("wall", "MURALIX.EXP", Bytes(q)); }
    void Users(const std::vector<UserRecord>& u) const { Write("wall", "PLAYER.DAT", Bytes(u)); }
    std::vector<UserRecord> Users() const {
        return Records<UserRecord>(Read("wall", "PLAYER.DAT"));
    }
    void NodeList(const std::vector<NodeRecord>& n) const {
        Write("ibbs", "MXL-NODE.DAT", Bytes(n));
    }
    std::vector<std::string> LogLines() const { return CrLfLines(Read("logs", "MXL-IBBS.LOG")); }

    Outcome Run(const std::vector<std::string>& arguments,
                const std::string& when = "1999-12-24 03:15:00", rlim_t address_space = 0) const {
        return RunIbbs(Dir("ibbs"), arguments, when, address_space);
    }

    mx::test::TempDir root;
    ConfigRecord config;
};

// A co-ordinator (1:234/1, "The Hub") and two boards (1:234/2 and 3, "Board Two" and
// "Board Three"), each in its own tree, for tests that carry packets between them.
class ThreeBoards : public ::testing::Test {
  protected:
    ThreeBoards();
    // Every packet from wrote, carried as the mailers would (see Carry below).
    std::vector<std::string> Carried(const Board& from) const;
    void Run(const Board& board, const char* word,
             const std::string& when = "1999-12-24 03:15:00") const;

    Board hub{1, true};
    Board two{2};
    Board three{3};
    std::map<int, const Board*> boards;
};

// Stands in for the mailers of a star: every packet in from's data directory moves to
// the inbound directory it is for (the hub's for *.TBI, else the board its number names),
// and the messages that announced them are taken as sent. Returns the names carried.
std::vector<std::string> Carry(const Board& from, const Board& hub,
                               const std::map<int, const Board*>& boards);

}  // namespace mx::ibbs::test
