// The inter-BBS exchange end to end over the tools a Linux board runs: callers post
// through the door, mxl-ibbs writes packets and netmail, crashmail turns the netmail
// into Binkley-style outbound and binkd carries the files over binkp on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "common/files.hpp"
#include "common/text.hpp"
#include "tests/network/star.hpp"
#include "tests/support/terminal_program.hpp"

namespace mx::test {
namespace {

// "board name bytes" for each delivery, sorted, for comparing a round's traffic.
std::vector<std::string> Traffic(const std::vector<Delivery>& deliveries) {
    std::vector<std::string> out;
    for (const Delivery& d : deliveries) {
        out.push_back(d.board + " " + d.name + " " + std::to_string(d.bytes));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Prints a round's packets and checks them against the quotes new to each receiver.
void ExpectRound(StarNetwork& net, int round, int new_quotes,
                 const std::vector<Delivery>& delivered, std::vector<std::string> expected) {
    std::uintmax_t total = 0;
    for (const Delivery& d : delivered) total += d.bytes;
    net.timeline().Note("Round " + std::to_string(round) + ": " + std::to_string(new_quotes) +
                        " new quote lines, " + std::to_string(delivered.size()) + " packets, " +
                        std::to_string(total) + " bytes of packets sent");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Traffic(delivered), expected) << "round " << round;
}

std::vector<std::string> Texts(const std::vector<QuoteRecord>& wall) {
    std::vector<std::string> out;
    for (const QuoteRecord& q : wall) out.push_back(TrimRight(q.text));
    return out;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

bool HasLineEnding(const std::vector<std::string>& log, const std::string& tail) {
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& line) { return line.ends_with(tail); });
}

const UserRecord* FindUser(const std::vector<UserRecord>& users, const std::string& name) {
    for (const UserRecord& u : users) {
        if (SameName(u.name, name)) return &u;
    }
    return nullptr;
}

// Enter past the title (and the auto-twit notice a new caller gets on a board that
// twits), Add, three lines, colour key 5 (light red), Save.
std::string PostKeys(const std::vector<std::string>& lines, bool notice = false) {
    std::string keys = notice ? "\r\rA" : "\rA";
    for (std::size_t i = 0; i < 3; ++i) keys += (i < lines.size() ? lines[i] : "") + "\r";
    return keys + "5S";
}

TEST(StarNetwork, QuotesTravelTheStarAndEachRoundSendsOnlyWhatIsNew) {
    StarNetwork net;
    Board &hub = net.hub(), &a = net.board("A"), &b = net.board("B"), &c = net.board("C");

    net.timeline().Note("Round 1: a three-line quote on A reaches every wall");
    a.Door("Ann Caller", PostKeys({"Hello from the alpha board", "a second line", "and a third"}),
           "Ann Caller posts a three-line quote through muralix");
    const std::vector<QuoteRecord> posted = a.Wall();
    ASSERT_EQ(posted.size(), 3u);
    ExpectRound(
        net, 1, 3, net.Round(),
        {"hub MXL00002.TBI 429", "A MXL00002.TBO 429", "B MXL00003.TBO 429", "C MXL00004.TBO 429"});
    for (Board* board : {&hub, &b, &c}) {
        const std::vector<QuoteRecord> wall = board->Wall();
        ASSERT_EQ(wall.size(), 3u) << board->name();
        for (std::size_t i = 0; i < 3; ++i) {
            // Same order, colour, author, board and date: every byte travelled.
            EXPECT_EQ(wall[i].Encode(), posted[i].Encode()) << board->name() << " record " << i;
        }
        EXPECT_EQ(TrimRight(wall[2].posted_at), "Alpha BBS");
        EXPECT_EQ(wall[2].colour, 12);
    }
    EXPECT_EQ(a.Wall().size(), 3u);  // its own quote came back and was skipped
    EXPECT_TRUE(HasLineEnding(a.IbbsLog(), " MXL Skipped 3 Duplicate Records"));
    EXPECT_TRUE(HasLineEnding(a.IbbsLog(), " MXL Added 0 Records to MURALIX.DAT"));
    const std::string seen = c.Door("Cid Caller", "\rQ", "Cid Caller reads the wall on C");
    EXPECT_NE(seen.find("Hello from the alpha board"), std::string::npos);

    net.timeline().Note("Round 2: A's event runs for one post, then posts on A and C at once");
    a.Door("Ann Caller", PostKeys({"Alpha again"}), "Ann Caller posts one line");
    a.Ibbs("-IBBSOUT");
    a.Scan();
    std::vector<Delivery> early = a.Poll(hub);
    // A second packet of the same name reaches the hub before it merged the first: binkd
    // stores it as MXL00002.TBI.1. Of the same size and made within a second of the
    // first, binkd would take it for the first ("already have") and the sender would
    // drop it; a board's events are minutes apart, so the test waits two seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    a.Door("Al Other", PostKeys({"Alpha twice"}), "Al Other posts one line");
    c.Door("Cid Caller", PostKeys({"Charlie says hi"}), "Cid Caller posts one line");
    std::vector<Delivery> round2 = net.Round();
    round2.insert(round2.begin(), early.begin(), early.end());
    ExpectRound(net, 2, 3, round2,
                {"hub MXL00002.TBI 143", "hub MXL00002.TBI.1 143", "hub MXL00004.TBI 143",
                 "A MXL00002.TBO 429", "B MXL00003.TBO 429", "C MXL00004.TBO 429"});
    for (Board* board : net.all()) {
        EXPECT_EQ(Sorted(Texts(board->Wall())), Sorted(Texts(hub.Wall()))) << board->name();
        EXPECT_EQ(board->Wall().size(), 6u) << board->name();
    }

    net.timeline().Note("Round 3: B's mailer is down; B and C post");
    b.Door("Bob Caller", PostKeys({"Bravo while offline"}, true), "Bob Caller posts one line");
    c.Door("Cid Caller", PostKeys({"Charlie once more"}), "Cid Caller posts one line");
    ExpectRound(net, 3, 2, net.Round({"B"}),
                {"hub MXL00004.TBI 143", "A MXL00002.TBO 143", "C MXL00004.TBO 143"});
    // The tosser's copies wait for the mailer beside the messages.
    EXPECT_EQ(b.List("netmail"), std::vector<std::string>{"MXL00003.TBI"});
    const std::vector<std::string> hub_spool = hub.List("netmail");
    EXPECT_NE(std::find(hub_spool.begin(), hub_spool.end(), "MXL00003.TBO"), hub_spool.end());

    net.timeline().Note("Round 4: B's mailer comes back after the hub's run; A and B post");
    a.Door("Ann Caller", PostKeys({"Alpha in round four"}), "Ann Caller posts one line");
    b.Door("Bob Caller", PostKeys({"Bravo is back"}), "Bob Caller posts one line");
    // Both packets still waiting for B's mailer grew instead of being replaced.
    ExpectRound(net, 4, 2, net.Round({}, {"B"}),
                {"hub MXL00002.TBI 143", "A MXL00002.TBO 143", "C MXL00004.TBO 143",
                 "hub MXL00003.TBI 286", "B MXL00003.TBO 286"});

    net.timeline().Note("Round 5: nothing new is posted; B's lines go round");
    ExpectRound(net, 5, 0, net.Round(),
                {"A MXL00002.TBO 286", "B MXL00003.TBO 286", "C MXL00004.TBO 286"});
    const std::vector<std::string> every = {"Hello from the alpha board",
                                            "a second line",
                                            "and a third",
                                            "Alpha again",
                                            "Alpha twice",
                                            "Charlie says hi",
                                            "Bravo while offline",
                                            "Charlie once more",
                                            "Alpha in round four",
                                            "Bravo is back"};
    for (Board* board : net.all()) {
        // Nothing lost, nothing doubled.
        EXPECT_EQ(Sorted(Texts(board->Wall())), Sorted(every)) << board->name();
        EXPECT_TRUE(board->List("inbound").empty()) << board->name();
    }
    net.timeline().Note("Whole run: " + std::to_string(net.timeline().Elapsed()) + " s");
}

TEST(StarNetwork, ACallerTwittedOnOneBoardIsTwittedWhereverTheLineArrives) {
    StarNetwork net;
    Board& b = net.board("B");
    net.timeline().Note("Rude Dude has an account on every board; B twits bad words");
    b.Write("wall", "MURALIX.BAD", "darn\r\n");
    for (Board* board : net.all()) {
        board->Door("Rude Dude", board->spec().auto_twit ? "\r\rQ" : "\rQ",
                    "Rude Dude visits the wall");
    }
    b.Door("Rude Dude", PostKeys({"you darn fool"}), "Rude Dude posts a bad word");
    ASSERT_EQ(b.Wall().size(), 1u);
    EXPECT_EQ(TrimRight(b.Wall()[0].text), "you **** fool");
    ASSERT_NE(FindUser(b.Users(), "Rude Dude"), nullptr);
    EXPECT_EQ(FindUser(b.Users(), "Rude Dude")->twit_flag, 'Y');

    net.timeline().Note("One round carries the twitted line to the hub, A and C");
    net.Round();
    for (Board* board : {&net.hub(), &net.board("A"), &net.board("C")}) {
        const UserRecord* user = FindUser(board->Users(), "Rude Dude");
        ASSERT_NE(user, nullptr) << board->name();
        EXPECT_EQ(user->twit_flag, 'Y') << board->name();
        EXPECT_TRUE(HasLineEnding(board->IbbsLog(), " MXL RUDE DUDE Auto Twitted on BRAVO BBS"))
            << board->name();
        ASSERT_EQ(board->Wall().size(), 1u) << board->name();
        EXPECT_EQ(board->Wall()[0].Encode(), b.Wall()[0].Encode()) << board->name();
    }
    Board& c = net.board("C");
    c.Door("Rude Dude", "\rQ", "Rude Dude comes back to C");
    EXPECT_TRUE(HasLineEnding(c.DoorLog(), "! User has been Twit Listed"));
}

// The exchange scripts as shipped, each run as cron runs it: a quote posted on A is on
// every wall after A's exchange, the hub's, and the other boards' next ones.
TEST(StarNetwork, TheShippedExchangeScriptsCarryAQuoteToEveryWall) {
    StarNetwork net;
    Board &hub = net.hub(), &a = net.board("A");
    a.Door("Ann Caller", PostKeys({"Sent by the shipped scripts"}), "Ann Caller posts one line");
    ProgramRun sent = a.Exchange();
    EXPECT_EQ(sent.status, 0) << sent.out << sent.err;
    EXPECT_EQ(sent.out, "") << "cron mails only what goes wrong";
    ProgramRun merged = hub.Exchange();
    EXPECT_EQ(merged.status, 0) << merged.out << merged.err;
    for (Board* board : net.leaves()) {
        net.SpacePoll();
        ProgramRun fetched = board->Exchange();
        EXPECT_EQ(fetched.status, 0) << board->name() << ": " << fetched.out << fetched.err;
    }
    for (Board* board : net.all()) {
        ASSERT_EQ(Texts(board->Wall()), std::vector<std::string>{"Sent by the shipped scripts"})
            << board->name();
        EXPECT_TRUE(board->List("inbound").empty()) << board->name();
    }
    // A failing step shows in the status, and the steps after it still run.
    a.Write("ibbs", "MXL-IBBS.CFG", "");
    ProgramRun failed = a.Exchange();
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("mxl-ibbs: ERROR:001"), std::string::npos) << failed.err;
}

// What the attach flag gives once crashmail has scanned the message: Binkley-style
// outbound for the co-ordinator (net 234 = 00ea, node 1), direct flavour for HOLD (the
// message's FLAGS DIR), crash flavour for CRASH.
TEST(StarNetwork, TheAttachFlagGivesDirectOrCrashOutbound) {
    struct Case {
        std::uint8_t flag;
        std::vector<std::string> outbound;
    } const cases[] = {
        {ConfigRecord::kOff, {"00ea0001.dlo", "00ea0001.dut"}},
        {ConfigRecord::kOn, {"00ea0001.clo", "00ea0001.cut"}},
    };
    for (const Case& c : cases) {
        StarNetwork net;
        Board& a = net.board("A");
        a.config.attach_flag = c.flag;
        a.WriteConfig();
        a.Door("Ann Caller", PostKeys({"A line to send on"}), "Ann Caller posts one line");
        a.Ibbs("-IBBSOUT");
        a.Scan();
        EXPECT_EQ(a.List("ftn/outbound"), c.outbound) << int{c.flag};
    }
}

// Every shipped crontab entry is one line (cron continues none) whose programs are named
// by full path (cron's PATH holds no install prefix), and the scripts it names are shipped.
TEST(ShippedExamples, EveryCrontabEntryIsOneLineNamingProgramsByFullPath) {
    const std::string examples = std::string(MURALIX_SOURCE_DIR) + "/share/muralix/examples/";
    for (const char* crontab : {"board.crontab", "hub.crontab"}) {
        const std::string text = ReadTextFile(examples + crontab);
        ASSERT_FALSE(text.empty()) << crontab;
        int entries = 0;
        for (const std::string& line : SplitLines(text)) {
            if (line.empty() || line[0] == '#') continue;
            ++entries;
            EXPECT_FALSE(line.ends_with("\\")) << crontab << ": " << line;
            std::istringstream words(line);
            std::vector<std::string> fields;
            for (std::string w; words >> w;) fields.push_back(w);
            ASSERT_GT(fields.size(), 5u) << crontab << ": " << line;
            // The commands after the five time fields, split at ";" and "&&".
            std::vector<std::vector<std::string>> commands(1);
            for (std::size_t i = 5; i < fields.size(); ++i) {
                std::string word = fields[i];
                const bool ends = word.ends_with(";");
                if (ends) word.pop_back();
                if (word == "&&") {
                    commands.emplace_back();
                    continue;
                }
                commands.back().push_back(word);
                if (ends) commands.emplace_back();
            }
            for (std::vector<std::string> command : commands) {
                if (command.empty() || command[0] == "cd") continue;  // a built-in
                if (command[0] == "/usr/bin/timeout" && command.size() > 2)
                    command.erase(command.begin(), command.begin() + 2);
                const std::string& program = command[0];
                EXPECT_EQ(program.front(), '/') << crontab << ": " << program << " in " << line;
                const std::string shipped = "/usr/local/share/muralix/examples/";
                if (program.starts_with(shipped)) {
                    EXPECT_TRUE(std::filesystem::exists(examples + program.substr(shipped.size())))
                        << crontab << ": " << program;
                }
            }
        }
        EXPECT_GE(entries, 2) << crontab << ": the exchange and the nightly run";
    }
}

// The README shows the shipped crontabs: every entry as it is in the file.
TEST(ShippedExamples, TheReadmeQuotesEveryCrontabEntryAsShipped) {
    const std::string readme = ReadTextFile(std::string(MURALIX_SOURCE_DIR) + "/README.md");
    for (const char* crontab : {"board.crontab", "hub.crontab"}) {
        const std::string text =
            ReadTextFile(std::string(MURALIX_SOURCE_DIR) + "/share/muralix/examples/" + crontab);
        for (const std::string& line : SplitLines(text)) {
            if (line.empty() || line[0] == '#') continue;
            EXPECT_NE(readme.find("\n    " + line + "\n"), std::string::npos)
                << crontab << ": " << line;
        }
    }
}

TEST(StarNetwork, TheLockoutAndTheNodeListReachEveryBoard) {
    StarNetwork net;
    Board &hub = net.hub(), &a = net.board("A"), &c = net.board("C");
    hub.Write("wall", "MURALIX.BUS", "Banned Caller\r\n");
    // A board that joined early knows only the hub and itself.
    std::string old_list;
    for (const NodeRecord& n : net.NodeList()) {
        if (n.node <= 2) old_list += n.Encode();
    }
    a.Write("ibbs", "MXL-NODE.DAT", old_list);

    net.timeline().Note("The hub sends its node list and its lockout list to every board");
    hub.Ibbs("-NODELIST");
    hub.Ibbs("-LOCKOUT");
    hub.Scan();
    std::vector<Delivery> delivered;
    for (Board* board : net.leaves()) {
        std::vector<Delivery> d = board->Poll(hub);
        delivered.insert(delivered.end(), d.begin(), d.end());
        board->Toss();
        board->Ibbs("-IBBSIN");
    }
    EXPECT_EQ(Traffic(delivered),
              (std::vector<std::string>{"A MXB00002.TBO 35", "A MXN00002.TBO 164",
                                        "B MXB00003.TBO 35", "B MXN00003.TBO 164",
                                        "C MXB00004.TBO 35", "C MXN00004.TBO 164"}));
    EXPECT_EQ(a.Read("ibbs", "MXL-NODE.DAT"), hub.Read("ibbs", "MXL-NODE.DAT"));
    for (Board* board : net.leaves()) {
        EXPECT_EQ(board->Read("wall", "MURALIX.BUS"), "Banned Caller\r\n") << board->name();
        EXPECT_TRUE(board->List("inbound").empty()) << board->name();
    }
    const std::string seen = c.Door("Banned Caller", "\r", "Banned Caller tries the wall on C");
    EXPECT_NE(seen.find("The Sysop has denied you Access to this Grafitti Wall."),
              std::string::npos);
    EXPECT_EQ(FindUser(c.Users(), "Banned Caller"), nullptr);
}

// The sysop of the board takes posts off every wall with the quotes manager, run on a
// pseudo-terminal as on the console: each step's keys, then the text they bring up.
void RemoveEverywhere(StarNetwork& net, Board& board,
                      const std::vector<std::pair<std::string, std::string>>& steps) {
    const auto started = std::chrono::steady_clock::now();
    TerminalProgram utility(MURALIX_BIN_DIR "/mx-utils", board.Dir("wall"));
    ASSERT_TRUE(utility.WaitFor("View/Delete MURALIX Quotes file"));
    utility.Type("V");
    ASSERT_TRUE(utility.WaitFor("[X]=Remove from Every Wall"));
    for (const auto& [keys, shows] : steps) {
        utility.Type(keys);
        ASSERT_TRUE(utility.WaitFor(shows)) << keys;
    }
    utility.Type("Q");
    ASSERT_TRUE(utility.WaitFor("Press Any Key to Exit"));
    EXPECT_NE(utility.screen().Dump().find("3 Lines Queued for Removal from Every Wall"),
              std::string::npos)
        << utility.screen().Dump();
    utility.Type(" ");
    ASSERT_TRUE(utility.WaitFor("View/Delete MURALIX Quotes file"));
    utility.Type("Q");
    EXPECT_EQ(utility.Finish(), 0);
    net.timeline().Step(board.name(), "the sysop removes posts from every wall (mx-utils)",
                        std::chrono::steady_clock::now() - started);
}

bool OnWall(const Board& board, const std::string& text) {
    const std::vector<std::string> texts = Texts(board.Wall());
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(StarNetwork, ASysopsRemovalTakesThePostOffEveryWallAndItDoesNotComeBack) {
    StarNetwork net;
    Board &hub = net.hub(), &a = net.board("A"), &b = net.board("B"), &c = net.board("C");

    net.timeline().Note("Round 1: a two-line spam post on A and a line on B reach every wall");
    a.Door("Spam Bot", PostKeys({"Buy cheap pills", "at our shop"}), "Spam Bot posts on A");
    b.Door("Bob Caller", PostKeys({"Bravo stays"}, true), "Bob Caller posts on B");
    net.Round();
    for (Board* board : net.all()) {
        EXPECT_TRUE(OnWall(*board, "Buy cheap pills") && OnWall(*board, "at our shop") &&
                    OnWall(*board, "Bravo stays"))
            << board->name();
    }

    net.timeline().Note("Round 2: C's mailer is down; Spam Bot posts again on A");
    a.Door("Spam Bot", PostKeys({"Pills again"}), "Spam Bot posts on A");
    net.Round({"C"});
    EXPECT_TRUE(OnWall(b, "Pills again"));
    EXPECT_FALSE(OnWall(c, "Pills again")) << "its packet waits for C's mailer";

    net.timeline().Note("A's sysop marks both spam posts with X in the quotes manager");
    // A's wall: the post's line 2 and line 1, Bravo's line, the second post.
    ASSERT_EQ(Texts(a.Wall()), (std::vector<std::string>{"at our shop", "Buy cheap pills",
                                                         "Bravo stays", "Pills again"}));
    RemoveEverywhere(net, a,
                     {{"X", "Marked for Removal from Every Wall"},
                      {"]", "> Buy cheap pills <"},
                      {"]]", "> Pills again <"},
                      {"X", "Marked for Removal from Every Wall"}});
    EXPECT_EQ(Texts(a.Wall()), (std::vector<std::string>{"Bravo stays"}));

    net.timeline().Note("Round 3: C still down; the removal reaches the hub and B");
    const std::vector<Delivery> round3 = net.Round({"C"});
    EXPECT_TRUE(std::any_of(round3.begin(), round3.end(),
                            [](const Delivery& d) { return d.name == "MXR00002.TBI"; }));
    for (Board* board : {&hub, &a, &b}) {
        EXPECT_EQ(Texts(board->Wall()), (std::vector<std::string>{"Bravo stays"})) << board->name();
    }
    EXPECT_TRUE(HasLineEnding(hub.IbbsLog(), " MXL Removed 3 Records from MURALIX.DAT"));
    EXPECT_TRUE(HasLineEnding(b.IbbsLog(), " MXL Removed 3 Records from MURALIX.DAT"));

    net.timeline().Note("Round 4: C's mailer catches up: the removal and the late post arrive");
    net.Round();
    EXPECT_EQ(Texts(c.Wall()), (std::vector<std::string>{"Bravo stays"}));
    net.timeline().Note("Round 5: nothing new; nothing travels, and the posts are on no wall");
    EXPECT_TRUE(net.Round().empty());
    for (Board* board : net.all()) {
        EXPECT_EQ(Texts(board->Wall()), (std::vector<std::string>{"Bravo stays"})) << board->name();
        EXPECT_TRUE(board->List("inbound").empty()) << board->name();
    }
    EXPECT_TRUE(HasLineEnding(c.IbbsLog(), " MXL Removed 2 Records from MURALIX.DAT"));
    EXPECT_TRUE(HasLineEnding(c.IbbsLog(), " MXL Skipped 1 Removed Records"));
}

}  // namespace
}  // namespace mx::test
