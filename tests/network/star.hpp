// A FidoNet star network on one machine, carried by the packaged tools a Linux board
// runs: a co-ordinator and three boards, each with its own tree (wall, IBBS, data,
// netmail, inbound and logs directories), configuration written by our own code,
// its own crashmail prefs and binkd config on 127.0.0.1 made from the shipped examples
// (share/muralix/examples) with only addresses, paths, ports and passwords changed. The
// co-ordinator's binkd is a server; the boards poll it. Every program runs under `timeout`, every
// process the network starts is ended by its pid, and each step is printed with its time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.hpp"
#include "tests/support/temp_dir.hpp"

namespace mx::test {

// What one run of a program left behind.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs argv in directory with input on stdin (then closed), stdout and stderr kept,
// under `timeout` so the wait is bounded: a program still running after `seconds` is
// ended (status 124). extra_env holds NAME=value words.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& directory,
                      std::string_view input = {}, int seconds = 30,
                      const std::vector<std::string>& extra_env = {});

// A port on 127.0.0.1 that was free a moment ago.
int FreePort();

// Writes the lines of the program's own log as the run goes, and narration when asked.
class Timeline {
  public:
    Timeline();
    // Prints "[  t s] who: what (d s)" for a step that took `took`.
    void Step(std::string_view who, std::string_view what, std::chrono::duration<double> took);
    // A free-standing line (packet sizes, a round's heading).
    void Note(std::string_view text);
    double Elapsed() const;

  private:
    std::chrono::steady_clock::time_point start_;
};

// A packet file a mailer delivered: where it landed and its size.
struct Delivery {
    std::string board;  // the receiving board's short name
    std::string name;
    std::uintmax_t bytes = 0;
};

struct BoardSetup {
    std::string name;      // short name: "hub", "A", "B", "C"
    int node = 0;          // 1:234/node
    std::string bbs_name;  // the wall's board name, posted-at of its quotes
    bool coordinator = false;
    bool auto_twit = false;
};

class StarNetwork;

// One board: its tree, its configuration, its tosser and mailer files.
class Board {
  public:
    Board(StarNetwork& network, const std::string& root, const BoardSetup& spec);

    const std::string& name() const { return spec_.name; }
    const BoardSetup& spec() const { return spec_; }
    std::string Address() const { return "1:234/" + std::to_string(spec_.node); }
    std::string Dir(std::string_view sub) const { return root_ + "/" + std::string(sub); }
    std::string File(std::string_view sub, std::string_view name) const {
        return Dir(sub) + "/" + std::string(name);
    }
    std::string Read(std::string_view sub, std::string_view name) const;
    void Write(std::string_view sub, std::string_view name, std::string_view bytes) const;
    std::vector<std::string> List(std::string_view sub) const;

    ConfigRecord config;
    // Writes MURALIX.CFG and MXL-IBBS.CFG, the record the setup utility saves.
    void WriteConfig() const;
    // crashmail prefs from the role's shipped example: routes to each of route_nodes;
    // spools attaches into netmail.
    void WriteTosserPrefs(const std::vector<int>& route_nodes) const;
    // binkd config from the role's shipped example: the co-ordinator's server listens on
    // port (a board only polls); peers are polled at peer_port (0: never polled).
    void WriteMailerConfig(int port, const std::vector<std::pair<int, int>>& peers) const;
    std::string TosserPrefs() const { return File("ftn", "crashmail.prefs"); }
    std::string MailerConfig() const { return File("ftn", "binkd.conf"); }

    std::vector<QuoteRecord> Wall() const;
    std::vector<UserRecord> Users() const;
    std::vector<std::string> IbbsLog() const;  // MXL-IBBS.LOG, lines
    std::vector<std::string> DoorLog() const;  // MURALIX.LOG, lines

    // The caller's visit through the door over stdio with a DOOR32.SYS; returns what
    // the caller saw.
    std::string Door(const std::string& caller, const std::string& keys, const std::string& what);
    // mxl-ibbs with one switch, in the IBBS directory.
    void Ibbs(const std::string& job);
    // crashmail SCAN: every message must leave the netmail directory.
    void Scan();
    // crashmail TOSS: the netmail bundles the mailer received.
    void Toss();
    // binkd polls the co-ordinator once; returns the packets delivered both ways.
    std::vector<Delivery> Poll(Board& hub);
    // The role's shipped exchange script (board-exchange.sh, hub-exchange.sh) as cron
    // runs it, given this board's directories; returns its run.
    ProgramRun Exchange();

  private:
    void RemoveStaleLocks() const;
    // The examples' directories and what stands for each in this board's tree.
    std::vector<std::pair<std::string, std::string>> ExamplePaths() const;

    StarNetwork& network_;
    std::string root_;
    BoardSetup spec_;
};

class StarNetwork {
  public:
    // The hub (1:234/1) and the boards A, B and C (1:234/2 to 4); configuration, tosser
    // prefs and mailer configs written, the hub's binkd server started.
    StarNetwork();
    ~StarNetwork();
    StarNetwork(const StarNetwork&) = delete;
    StarNetwork& operator=(const StarNetwork&) = delete;

    Board& hub() { return *boards_[0]; }
    Board& board(std::string_view name);
    std::vector<Board*> leaves();
    std::vector<Board*> all();
    Timeline& timeline() { return timeline_; }
    // Binkd sessions that start in one second can collide at the hub: keeps every poll
    // at least one second after the last.
    void SpacePoll();
    // The co-ordinator's node list, written as the node-list compiler writes it.
    std::vector<NodeRecord> NodeList() const;

    // One exchange. Every board runs -IBBSOUT and its tosser, and polls the hub unless
    // its mailer is down or comes back late; the hub tosses, runs -IBBSIN and -IBBSOUT
    // and its tosser; the boards whose mailer is not down poll again, toss and run
    // -IBBSIN. Returns every packet delivered.
    std::vector<Delivery> Round(const std::vector<std::string>& down = {},
                                const std::vector<std::string>& late = {});

  private:
    void StartHub();
    void StopHub();

    TempDir root_;
    Timeline timeline_;
    std::vector<std::unique_ptr<Board>> boards_;
    std::vector<int> ports_;
    pid_t hub_pid_ = -1;
    std::chrono::steady_clock::time_point last_poll_{};
};

}  // namespace mx::test
