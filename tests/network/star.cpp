/*
 * Runs a star of four bulletin boards on one machine, a hub and three leaves that exchange mail
 * through real programs. StarNetwork creates the boards under one temporary root, writes their
 * settings from the shipped examples and keeps the hub's binkd server running as a child process;
 * a Board wraps the directories and program runs of one system. Round drives the whole path: each
 * leaf exports, scans and polls, the hub tosses and answers, and the leaves poll again. The boards
 * share the network's timeline, for progress lines, and its spacing between polls. Boards refer
 * back to the network, so it must outlive them, and the server must be up before a poll can
 * deliver anything.
 */
#include "tests/network/star.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/config.hpp"
#include "common/files.hpp"
#include "common/text.hpp"
#include "tests/support/board_config.hpp"
#include "tests/support/records.hpp"

namespace mx::test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A full path, because an ordinary user's PATH often leaves /usr/sbin out.
constexpr const char* kBinkd = "/usr/sbin/binkd";
// The date the door and the processor see; the tools run on the real clock.
constexpr const char* kToday = "1999-12-24 03:15:00";

// A file that cannot be opened reads as an empty string, not an error. Callers see a log that does
// not exist yet as having no lines, and a missing example shows up later, when RepeatLine finds no
// line to repeat.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file. The stream is checked after the write, so a missing directory ends in
// an exception here and not in a puzzling result from a program run later.
void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Splits at CR LF pairs only; a lone LF stays inside its line. A closing CR LF adds no empty last
// line, and an unfinished last line is kept: "a\r\nb" gives "a" from 0 to 1, then start is 3 and
// "b" runs to the end.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        // With no pair left, end is the text's size and start moves two past it, which ends the
        // loop.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// MXL00002.TBO, and the later arrivals binkd stores beside it (MXL00002.TBO.1).
bool IsPacketName(const std::string& name) {
    // The length is tested first because substr(8, 3) throws on a name shorter than 8 characters.
    // MXL00002.TBO has exactly 12, with ".TB" at 8 and any last character; a longer name must go
    // on with a dot, so MXL00002.TBO.1 counts and MXL00002.TBOX does not. Case matters.
    return name.size() >= 12 && name.starts_with("MX") && name.substr(8, 3) == ".TB" &&
           (name.size() == 12 || name[12] == '.');
}

// The packets in a directory with their sizes.
std::map<std::string, std::uintmax_t> Packets(const std::string& directory) {
    std::map<std::string, std::uintmax_t> out;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (IsPacketName(name)) out[name] = entry.file_size();
    }
    return out;
}

// The packets that are new or changed in after, as deliveries to board.
void AddDelivered(const std::string& board, const std::map<std::string, std::uintmax_t>& before,
                  const std::map<std::string, std::uintmax_t>& after, std::vector<Delivery>& into) {
    // Works from names and sizes alone. A packet replaced by another of the same size is not seen,
    // and one that vanished between the two snapshots is not reported.
    for (const auto& [name, bytes] : after) {
        auto was = before.find(name);
        if (was == before.end() || was->second != bytes) into.push_back({board, name, bytes});
    }
}

// The shipped example of a role ("board" or "hub") and kind ("crashmail.prefs").
std::string Example(std::string_view name) {
    return ReadFile(std::string(MURALIX_SOURCE_DIR) + "/share/muralix/examples/" +
                    std::string(name));
}

// Each "from" of the pairs replaced by its "to" in one pass over the text: a replaced
// part is not looked at again, and the longest "from" wins where several start.
std::string Substitute(std::string_view text,
                       std::vector<std::pair<std::string, std::string>> pairs) {
    // Longest first, so that "/bbs/ftn/inbound" is tried before its own beginning "/bbs/ftn". Two
    // different strings of equal length cannot both match at one place, so their order does not
    // matter.
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    std::string out;
    // A "from" must not be empty: it would match everywhere without moving at forward.
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [from, to] : pairs) {
            if (text.substr(at, from.size()) == from) {
                out += to;
                at += from.size();
                replaced = true;
                break;
            }
        }
        // Nothing matched here, so one character is copied and the search goes on at the next.
        if (!replaced) out += text[at++];
    }
    return out;
}

// The lines of text that start with keyword replaced, where the first of them stood, by
// one copy of that first line per entry, each with its own substitutions.
std::string RepeatLine(const std::string& text, std::string_view keyword,
                       const std::vector<std::vector<std::pair<std::string, std::string>>>& each) {
    // out collects the lines that stay and first_at is an offset into out, not into text. For
    // "a\nROUTE x\nb\n" out becomes "a\nb\n" and first_at is 2, so the copies land between a and
    // b.
    std::string out, first;
    std::size_t first_at = std::string::npos;
    for (const std::string& line : SplitLines(text)) {
        if (line.starts_with(keyword)) {
            if (first_at == std::string::npos) {
                first_at = out.size();
                first = line;
            }
            // Later lines with the keyword are dropped too; only the first serves as the pattern.
            continue;
        }
        out += line + "\n";
    }
    // An example without the line would otherwise give a configuration with no route or node,
    // which shows only as mail that never moves.
    if (first_at == std::string::npos)
        throw std::runtime_error("no " + std::string(keyword) + " line");
    std::string lines;
    // The copies come from first as it stands in text, so substitutions made over the whole text
    // beforehand are already in it. An empty list simply removes the lines.
    for (const auto& pairs : each) lines += Substitute(first, pairs) + "\n";
    return out.insert(first_at, lines);
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fs", s);
    return text;
}

}  // namespace

// Runs argv in directory with input as its standard input and waits for it to end. Output goes to
// files in a temporary directory instead of pipes, so a program that writes a lot cannot block
// while the parent is still feeding it input. The status is the exit code, or 128 plus the signal
// number if the process was killed; 124 means that timeout ended the program, 126 that the child
// could not be set up or the program could not be run, 127 that it was not found.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& directory,
                      std::string_view input, int seconds,
                      const std::vector<std::string>& extra_env) {
    TempDir capture;
    const std::string out_path = capture / "out", err_path = capture / "err";
    int in[2];
    if (::pipe(in) != 0) throw std::runtime_error("pipe failed");
    // timeout asks the program to end after the given seconds and kills it 2 seconds later if it
    // is still there, which bounds the wait below.
    std::vector<std::string> words = {"timeout", "-k", "2", std::to_string(seconds)};
    words.insert(words.end(), argv.begin(), argv.end());
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // The child must close its copy of the pipe's writing end; while it held one, the program
    // would never see the end of its input. It leaves through _exit, so the parent's buffered
    // output and exit handlers are not run a second time.
    if (pid == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(126);
        ::dup2(in[0], 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close(in[1]);
        // putenv keeps the pointer and not a copy; the strings live in extra_env, which stays in
        // place until execvp replaces the process.
        for (const std::string& e : extra_env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (std::string& w : words) args.push_back(w.data());
        args.push_back(nullptr);
        ::execvp("timeout", args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::signal(SIGPIPE, SIG_IGN);
    // With SIGPIPE ignored, writing to a program that has already ended returns an error instead
    // of killing the test. A write may take only part of the input, so done counts what has gone.
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
        if (n <= 0) break;  // the program ended without reading everything
        done += static_cast<std::size_t>(n);
    }
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);  // bounded by timeout's kill
    ProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(out_path);
    run.err = ReadFile(err_path);
    return run;
}

// Binds to port 0 on the loopback address, which makes the kernel choose a port, and asks which
// one it was. The socket is closed again, so the number is not reserved: another process, or the
// next call here, may get the same one.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    // The kernel reports the port in network byte order; callers get an ordinary number.
    return ntohs(address.sin_port);
}

Timeline::Timeline() : start_(Clock::now()) {}

double Timeline::Elapsed() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

// Called after the step has ended: the first column is the time since the timeline began, the last
// is how long the step took. A 0.4 second step that ends 3.2 seconds in prints "[  3.20s]" first
// and "0.40s" last. The flush shows the line before the next step starts, so a step that hangs can
// be placed.
void Timeline::Step(std::string_view who, std::string_view what,
                    std::chrono::duration<double> took) {
    std::printf("[%7s] %-4s %-58s %s\n", Seconds(Elapsed()).c_str(), std::string(who).c_str(),
                std::string(what).c_str(), Seconds(took.count()).c_str());
    std::fflush(stdout);
}

void Timeline::Note(std::string_view text) {
    std::printf("%s\n", std::string(text).c_str());
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------

Board::Board(StarNetwork& network, const std::string& root, const BoardSetup& spec)
    : network_(network), root_(root), spec_(spec) {
    // copy_file refuses to overwrite, so the root has to be new: a second Board on the same
    // directory would throw at the first screen.
    fs::create_directories(root_);
    for (const char* sub : {"wall", "ibbs", "data", "netmail", "inbound", "logs", "ftn",
                            "ftn/outbound", "ftn/tmp", "ftn/partial", "ftn/insecure", "ftn/bad"}) {
        fs::create_directories(Dir(sub));
    }
    for (const auto& entry : fs::directory_iterator(std::string(MURALIX_SOURCE_DIR) + "/screens")) {
        fs::copy_file(entry.path(), Dir("wall") + "/" + entry.path().filename().string());
    }
    // The same net for every board, with only the node differing; the route address is node 1, the
    // hub, on the hub itself as well. Changes made to config after this take effect on disk
    // through WriteConfig.
    config = BoardConfig(root_, 1, 234, spec.node);
    config.route_address = "1:234/1";
    config.attach_flag = ConfigRecord::kOff;
    config.coordinator_flag = spec.coordinator ? ConfigRecord::kOn : ConfigRecord::kOff;
    config.sysop_name = "Sysop of " + spec.bbs_name;
    config.bbs_name = spec.bbs_name;
    config.auto_twit_flag = spec.auto_twit ? ConfigRecord::kOn : ConfigRecord::kOff;
    config.multiline_flag = ConfigRecord::kOn;
    WriteConfig();
}

std::string Board::Read(std::string_view sub, std::string_view name) const {
    return ReadFile(File(sub, name));
}

void Board::Write(std::string_view sub, std::string_view name, std::string_view bytes) const {
    WriteFile(File(sub, name), bytes);
}

// Sorted because a directory is read in no fixed order. Subdirectories are listed along with
// files, and a missing directory throws.
std::vector<std::string> Board::List(std::string_view sub) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir(sub))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void Board::WriteConfig() const {
    WriteConfigFiles(config, Dir("wall"));
}

namespace {

// The address and password each example names, and the example hub's host and port.
constexpr const char* kExampleHub = "1:234/1";
constexpr const char* kExampleBoard = "1:234/2";
constexpr const char* kExampleHubHost = "hub.example.org:24554";
constexpr const char* kExampleListen = "192.0.2.1:24554";
constexpr const char* kExamplePassword = "board2secret";

std::string NodeAddress(int node) {
    return "1:234/" + std::to_string(node);
}

// One password per pair of nodes, the same on both sides.
std::string Password(int a, int b) {
    // Ordering the two numbers makes both ends agree: the hub writes Password(3, 1) and node 3
    // writes Password(1, 3), and both are "pw1x3".
    return "pw" + std::to_string(std::min(a, b)) + "x" + std::to_string(std::max(a, b));
}

}  // namespace

// In the examples inbound and netmail lie under the ftn directory, while here they lie beside it.
// Substitute's longest match keeps them from being rewritten as subdirectories of Dir("ftn").
std::vector<std::pair<std::string, std::string>> Board::ExamplePaths() const {
    return {{"/bbs/ftn/inbound", Dir("inbound")},
            {"/bbs/ftn/netmail", Dir("netmail")},
            {"/bbs/ftn", Dir("ftn")}};
}

// Fills in the role's example for this board, with one ROUTE line per node in route_nodes: the
// leaves for the hub, the hub for a leaf. The board's own address goes in over the whole text
// first; RepeatLine then changes the partner's address in the copied line only.
void Board::WriteTosserPrefs(const std::vector<int>& route_nodes) const {
    auto pairs = ExamplePaths();
    if (spec_.coordinator) {
        pairs.push_back({kExampleHub, Address()});
        std::vector<std::vector<std::pair<std::string, std::string>>> routes;
        for (int node : route_nodes)
            routes.push_back({{kExampleBoard, NodeAddress(node)}, {kExampleHub, Address()}});
        WriteFile(TosserPrefs(),
                  RepeatLine(Substitute(Example("hub.crashmail.prefs"), pairs), "ROUTE ", routes));
        return;
    }
    pairs.push_back({kExampleBoard, Address()});
    std::vector<std::vector<std::pair<std::string, std::string>>> routes;
    for (int node : route_nodes) routes.push_back({{kExampleHub, NodeAddress(node)}});
    WriteFile(TosserPrefs(),
              RepeatLine(Substitute(Example("board.crashmail.prefs"), pairs), "ROUTE ", routes));
}

void Board::WriteMailerConfig(int port, const std::vector<std::pair<int, int>>& peers) const {
    auto pairs = ExamplePaths();
    pairs.push_back({spec_.coordinator ? kExampleHub : kExampleBoard, Address()});
    pairs.push_back({kExampleListen, "127.0.0.1:" + std::to_string(port)});
    std::vector<std::vector<std::pair<std::string, std::string>>> nodes;
    for (const auto& [node, peer_port] : peers) {
        const std::string example_peer = spec_.coordinator ? kExampleBoard : kExampleHub;
        // The "@" is part of the match, so only an address followed by its domain is changed in
        // the line. A pair whose example text is not in the line has no effect.
        nodes.push_back({{example_peer + "@", NodeAddress(node) + "@"},
                         {kExampleHubHost, "127.0.0.1:" + std::to_string(peer_port)},
                         {kExamplePassword, Password(node, spec_.node)}});
    }
    const std::string example = Example(spec_.coordinator ? "hub.binkd.conf" : "board.binkd.conf");
    WriteFile(MailerConfig(), RepeatLine(Substitute(example, pairs), "node ", nodes));
}

// Runs the role's shipped exchange script, the way a sysop would, with the test's directories and
// hub passed in the environment. Unlike Door and Ibbs it sets no date and does not check the
// status: the caller has to look at the returned run.
ProgramRun Board::Exchange() {
    const std::string script = std::string(MURALIX_SOURCE_DIR) + "/share/muralix/examples/" +
                               (spec_.coordinator ? "hub-exchange.sh" : "board-exchange.sh");
    const auto started = Clock::now();
    // Started in the IBBS directory, as its crontab line and its timer start it.
    ProgramRun run = RunProgram({"/bin/sh", script}, Dir("ibbs"), {}, 60,
                                {"MURALIX_FTN=" + Dir("ftn"), "MURALIX_HUB=" + NodeAddress(1),
                                 "MURALIX_BIN=" MURALIX_BIN_DIR});
    network_.timeline().Step(name(), std::filesystem::path(script).filename().string(),
                             Clock::now() - started);
    return run;
}

std::vector<QuoteRecord> Board::Wall() const {
    return Records<QuoteRecord>(Read("wall", "MURALIX.DAT"));
}

std::vector<UserRecord> Board::Users() const {
    return Records<UserRecord>(Read("wall", "PLAYER.DAT"));
}

std::vector<std::string> Board::IbbsLog() const {
    return CrLfLines(Read("logs", "MXL-IBBS.LOG"));
}

std::vector<std::string> Board::DoorLog() const {
    return CrLfLines(Read("logs", "MURALIX.LOG"));
}

// Plays one call to the door: caller fills both name lines of the drop file, keys are the whole of
// what is typed, and the result is what the door printed. The input ends after the last key, so
// keys should lead the door to its exit. A bad status fails the test but does not stop it, and the
// output is still returned.
std::string Board::Door(const std::string& caller, const std::string& keys,
                        const std::string& what) {
    Write("wall", "DOOR32.SYS",
          "0\r\n-1\r\n38400\r\nLoopback BBS 1.0\r\n1\r\n" + caller + "\r\n" + caller +
              "\r\n50\r\n45\r\n1\r\n1\r\n");
    const auto started = Clock::now();
    // Only the date is faked; the monotonic clock stays real, so waits and time limits measured on
    // it keep their true length.
    ProgramRun run = RunProgram({"faketime", kToday, MURALIX_BIN_DIR "/muralix", "DOOR32.SYS"},
                                Dir("wall"), keys, 30, {"FAKETIME_DONT_FAKE_MONOTONIC=1"});
    network_.timeline().Step(name(), what, Clock::now() - started);
    EXPECT_EQ(run.status, 0) << name() << " door: " << run.err;
    return run.out;
}

void Board::Ibbs(const std::string& job) {
    const auto started = Clock::now();
    ProgramRun run = RunProgram({"faketime", kToday, MURALIX_BIN_DIR "/mxl-ibbs", job}, Dir("ibbs"),
                                {}, 30, {"FAKETIME_DONT_FAKE_MONOTONIC=1"});
    network_.timeline().Step(name(), "mxl-ibbs " + job, Clock::now() - started);
    EXPECT_EQ(run.status, 0) << name() << " mxl-ibbs " << job << ": " << run.out << run.err;
}

// Clears what a run that was cut short may leave behind, since a leftover lock or hold file can
// make crashmail or binkd pass over mail without an error. Scan, Toss and Poll call it first. A
// file that is not there is no error, and List has already copied the names, so removing while
// looping is fine.
void Board::RemoveStaleLocks() const {
    std::error_code ignored;
    fs::remove(TosserPrefs() + ".busy", ignored);
    for (const std::string& name : List("ftn/outbound")) {
        for (const char* ext : {".bsy", ".csy", ".hld", ".try"}) {
            if (name.ends_with(ext)) fs::remove(File("ftn/outbound", name), ignored);
        }
    }
}

void Board::Scan() {
    RemoveStaleLocks();
    const auto started = Clock::now();
    ProgramRun run = RunProgram({"crashmail", "SETTINGS", TosserPrefs(), "SCAN"}, Dir("ftn"));
    network_.timeline().Step(name(), "crashmail SCAN", Clock::now() - started);
    EXPECT_EQ(run.status, 0) << name() << " crashmail SCAN: " << run.out << run.err;
    // A message still in the netmail directory was not packed and would not reach the next poll.
    // The program can exit with 0 all the same, so the files are checked as well, in either case
    // of the extension.
    for (const std::string& file : List("netmail")) {
        EXPECT_FALSE(Upper(file).ends_with(".MSG"))
            << name() << ": the tosser left " << file << "\n"
            << run.out;
    }
}

void Board::Toss() {
    RemoveStaleLocks();
    const auto started = Clock::now();
    ProgramRun run = RunProgram({"crashmail", "SETTINGS", TosserPrefs(), "TOSS"}, Dir("ftn"));
    network_.timeline().Step(name(), "crashmail TOSS", Clock::now() - started);
    EXPECT_EQ(run.status, 0) << name() << " crashmail TOSS: " << run.out << run.err;
}

// Calls the hub once and reports what arrived on either side by comparing both inbound directories
// before and after. It must run before Toss on either board, as tossing takes packets out of
// inbound. Mail to the hub comes first in the result, then mail to this board. An empty result is
// not a failure here; the caller decides what it expected.
std::vector<Delivery> Board::Poll(Board& hub) {
    RemoveStaleLocks();
    hub.RemoveStaleLocks();
    network_.SpacePoll();
    const auto here_before = Packets(Dir("inbound"));
    const auto hub_before = Packets(hub.Dir("inbound"));
    const auto started = Clock::now();
    ProgramRun run = RunProgram({kBinkd, "-p", "-P", hub.Address(), MailerConfig()}, Dir("ftn"));
    network_.timeline().Step(name(), "binkd polls " + hub.Address(), Clock::now() - started);
    // binkd's exit status says nothing (a refused connection exits 0): the files tell.
    EXPECT_NE(run.status, 124) << name() << ": binkd did not end";
    std::vector<Delivery> delivered;
    AddDelivered(hub.name(), hub_before, Packets(hub.Dir("inbound")), delivered);
    AddDelivered(name(), here_before, Packets(Dir("inbound")), delivered);
    for (const Delivery& d : delivered) {
        network_.timeline().Note("         " + d.board + " received " + d.name + ", " +
                                 std::to_string(d.bytes) + " bytes");
    }
    return delivered;
}

// ---------------------------------------------------------------------------------------

StarNetwork::StarNetwork() {
    // The hub must stay first: StartHub gives it ports_[0] and treats the boards from index 1 on
    // as leaves.
    const BoardSetup specs[] = {
        {"hub", 1, "Hub Central BBS", true, false},
        {"A", 2, "Alpha BBS", false, false},
        {"B", 3, "Bravo BBS", false, true},
        {"C", 4, "Charlie BBS", false, false},
    };
    for (const BoardSetup& spec : specs) {
        boards_.push_back(std::make_unique<Board>(*this, root_ / spec.name, spec));
    }
    // The co-ordinator's node list holds every board, its own entry included.
    std::string list;
    // Only the hub's directory gets the list here. The records are written one after another with
    // nothing between them.
    for (const NodeRecord& n : NodeList()) list += n.Encode();
    hub().Write("ibbs", "MXL-NODE.DAT", list);

    // The tosser settings depend only on addresses and are written once. The mailer settings hold
    // ports, so StartHub writes them anew on each attempt.
    std::vector<int> leaf_nodes;
    for (Board* b : leaves()) leaf_nodes.push_back(b->spec().node);
    hub().WriteTosserPrefs(leaf_nodes);
    for (Board* b : leaves()) b->WriteTosserPrefs({1});
    StartHub();
}

StarNetwork::~StarNetwork() {
    StopHub();
}

std::vector<NodeRecord> StarNetwork::NodeList() const {
    std::vector<NodeRecord> list;
    for (const auto& b : boards_) {
        NodeRecord n;
        n.zone = 1;
        n.net = 234;
        n.node = static_cast<std::int16_t>(b->spec().node);
        n.bbs_name = b->spec().bbs_name;
        list.push_back(n);
    }
    return list;
}

// An unknown name throws, so a misspelt board in a test does not go unnoticed.
Board& StarNetwork::board(std::string_view name) {
    for (auto& b : boards_) {
        if (b->name() == name) return *b;
    }
    throw std::invalid_argument("no board " + std::string(name));
}

std::vector<Board*> StarNetwork::leaves() {
    std::vector<Board*> out;
    for (auto& b : boards_) {
        if (!b->spec().coordinator) out.push_back(b.get());
    }
    return out;
}

std::vector<Board*> StarNetwork::all() {
    std::vector<Board*> out;
    for (auto& b : boards_) out.push_back(b.get());
    return out;
}

// Keeps the starts of two polls at least 1.1 seconds apart, whichever boards make them. After a
// poll at 5.0 s, a call at 5.4 s sleeps until 6.1 s and a call at 7.0 s goes on at once. A default
// time point means that no poll has been made yet.
void StarNetwork::SpacePoll() {
    const auto next = last_poll_ + std::chrono::milliseconds(1100);
    if (last_poll_ != Clock::time_point{} && Clock::now() < next) {
        std::this_thread::sleep_until(next);
    }
    last_poll_ = Clock::now();
}

// Chooses ports, writes the mailer settings that hold them, starts the server and waits until it
// answers. On success hub_pid_ holds the child's process id, which is that of timeout and not of
// binkd. With a server already running the loop is not entered and nothing changes. After three
// failed attempts it throws with the server's output.
void StarNetwork::StartHub() {
    // A port taken between the choice and binkd's bind makes binkd end at once: choose
    // again, a few times.
    for (int attempt = 0; attempt < 3 && hub_pid_ < 0; ++attempt) {
        ports_.clear();
        // FreePort can return the same number twice because it lets go of each port, so repeats
        // are thrown away until every board has its own.
        while (ports_.size() < boards_.size()) {
            const int port = FreePort();
            if (std::find(ports_.begin(), ports_.end(), port) == ports_.end()) {
                ports_.push_back(port);
            }
        }
        std::vector<std::pair<int, int>> leaf_peers;
        for (std::size_t i = 1; i < boards_.size(); ++i) {
            // The hub gets port 0 for the leaves, which run no server: in this network the leaves
            // call the hub and pick up their mail in the same session.
            leaf_peers.push_back({boards_[i]->spec().node, 0});
            boards_[i]->WriteMailerConfig(ports_[i], {{hub().spec().node, ports_[0]}});
        }
        hub().WriteMailerConfig(ports_[0], leaf_peers);

        const auto started = Clock::now();
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            // Opened for appending, so the output of earlier attempts is still there for the
            // exception below.
            const int log =
                ::open(hub().File("ftn", "binkd.out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            const int null = ::open("/dev/null", O_RDONLY);
            if (log < 0 || null < 0 || ::chdir(hub().Dir("ftn").c_str()) != 0) ::_exit(126);
            ::dup2(null, 0);
            ::dup2(log, 1);
            ::dup2(log, 2);
            // Bounded even when the test dies before it ends the server.
            ::execlp("timeout", "timeout", "-k", "2", "110", kBinkd, "-s",
                     hub().MailerConfig().c_str(), nullptr);
            ::_exit(127);
        }
        // Ready when it accepts a connection; a server that ended gave up the port.
        bool ready = false;
        // About 5 seconds at most, 100 tries with 50 ms between them. The check for an ended child
        // comes before the connection, so a stranger's server on the same port is not taken for
        // the hub's once binkd has given up.
        for (int i = 0; i < 100 && !ready; ++i) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) break;
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(ports_[0]));
            ready = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (ready) {
            hub_pid_ = pid;
            timeline_.Step("hub", "binkd server on 127.0.0.1:" + std::to_string(ports_[0]),
                           Clock::now() - started);
        } else {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    if (hub_pid_ < 0)
        throw std::runtime_error("the hub's binkd did not start: " +
                                 ReadFile(hub().File("ftn", "binkd.out")));
}

// Asks the server to end, looks every 100 ms for up to 5 seconds and then kills it. waitpid
// collects the child so that no zombie is left. Resetting hub_pid_ to -1 makes a second call, such
// as the one from the destructor, do nothing, and lets StartHub run again.
void StarNetwork::StopHub() {
    if (hub_pid_ < 0) return;
    ::kill(hub_pid_, SIGTERM);  // timeout passes it on to binkd
    int status = 0;
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(hub_pid_, &status, WNOHANG) == hub_pid_) {
            hub_pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(hub_pid_, SIGKILL);
    ::waitpid(hub_pid_, &status, 0);
    hub_pid_ = -1;
}

// One full exchange, returning the deliveries in the order they happened. A board in down makes no
// poll at all; one in late misses only the first. With down {"B"} and late {"C"}, A polls twice, C
// once and B never. Names that match no leaf have no effect.
std::vector<Delivery> StarNetwork::Round(const std::vector<std::string>& down,
                                         const std::vector<std::string>& late) {
    auto in = [](const std::vector<std::string>& names, const Board& b) {
        return std::find(names.begin(), names.end(), b.name()) != names.end();
    };
    auto is_down = [&](const Board& b) { return in(down, b); };
    std::vector<Delivery> delivered;
    auto add = [&](std::vector<Delivery> d) {
        delivered.insert(delivered.end(), d.begin(), d.end());
    };
    for (Board* b : leaves()) {
        // A board that cannot poll still exports and scans, so its mail waits in its outbound
        // directory for its next poll.
        b->Ibbs("-IBBSOUT");
        b->Scan();
        if (is_down(*b) || in(late, *b)) {
            timeline_.Note("         " + b->name() + "'s mailer is not up: no poll yet");
            continue;
        }
        add(b->Poll(hub()));
        b->Toss();
        b->Ibbs("-IBBSIN");
    }
    // The hub works after the first polls and takes mail in before it sends any out, so what A
    // brought can reach the other leaves in the second polls of the same round.
    hub().Toss();
    hub().Ibbs("-IBBSIN");
    hub().Ibbs("-IBBSOUT");
    hub().Scan();
    for (Board* b : leaves()) {
        if (is_down(*b)) {
            timeline_.Note("         " + b->name() + "'s mailer is down: no poll this round");
            continue;
        }
        // A late board's own mail reaches the hub only here, after the hub has tossed, so it is
        // passed on in the next round.
        add(b->Poll(hub()));
        b->Toss();
        b->Ibbs("-IBBSIN");
    }
    return delivered;
}

}  // namespace mx::test
