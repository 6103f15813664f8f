// The door's side of telnet option negotiation on a socket pair: what the door asks at
// the start, and how it answers each request of a client, whole or split across reads.
#include "door/kit/telnet.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "door/kit/line.hpp"

namespace {

using namespace std::chrono_literals;

// Commands and options by name, for readable cases.
constexpr char kIac = '\xff', kWill = '\xfb', kWont = '\xfc', kDo = '\xfd', kDont = '\xfe';
constexpr char kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31, kUnknown = '\xc8';
std::string Cmd(char command, char option) {
    return {kIac, command, option};
}

// What the far end of the socket has now, without waiting: the line answers within its
// Read, so an answer is either there already or never comes.
std::string Waiting(int fd) {
    std::string got;
    char buf[256];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;) got.append(buf, n);
    return got;
}

struct Pair {
    Pair() {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        line = mx::kit::MakeSocketLine(sv[0]);
    }
    ~Pair() {
        line.reset();
        close(sv[0]);
        close(sv[1]);
    }
    // The client's bytes, read by the door in one read or one read per byte; the data.
    std::string Send(const std::string& bytes, bool split) {
        std::string data;
        if (!split) {
            EXPECT_EQ(write(sv[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            line->Read(data, 1000ms);
            return data;
        }
        for (char c : bytes) {
            EXPECT_EQ(write(sv[1], &c, 1), 1);
            line->Read(data, 1000ms);
        }
        return data;
    }
    int sv[2];
    std::unique_ptr<mx::kit::Line> line;
};

TEST(TelnetNegotiation, TheDoorAsksForCharacterModeOnceAtTheStart) {
    Pair p;
    EXPECT_EQ(Waiting(p.sv[1]), "");  // a line that is not started says nothing
    p.line->Start();
    EXPECT_EQ(Waiting(p.sv[1]), Cmd(kWill, kEcho) + Cmd(kWill, kSga));
    // the client agrees: the door says nothing more
    EXPECT_EQ(p.Send(Cmd(kDo, kEcho) + Cmd(kDo, kSga), false), "");
    EXPECT_EQ(Waiting(p.sv[1]), "");
}

TEST(TelnetNegotiation, EveryRequestGetsOneAnswerOrNoneAndNoAnswerIsAnswered) {
    struct Case {
        const char* what;
        std::string client;
        std::string door;  // the door's answer; empty: none
    };
    const Case cases[] = {
        // answers to what the door asked at the start: never answered back
        {"DO ECHO agrees to the door's echo", Cmd(kDo, kEcho), ""},
        {"DONT ECHO refuses it", Cmd(kDont, kEcho), ""},
        {"DO SGA agrees", Cmd(kDo, kSga), ""},
        {"DONT SGA refuses", Cmd(kDont, kSga), ""},
        // the client's own requests
        {"WILL ECHO: the client must not echo", Cmd(kWill, kEcho), Cmd(kDont, kEcho)},
        {"WONT ECHO is the state already", Cmd(kWont, kEcho), ""},
        {"WILL SGA is agreed", Cmd(kWill, kSga), Cmd(kDo, kSga)},
        {"WONT SGA is the state already", Cmd(kWont, kSga), ""},
        {"DO BINARY is agreed", Cmd(kDo, kBinary), Cmd(kWill, kBinary)},
        {"WILL BINARY is agreed", Cmd(kWill, kBinary), Cmd(kDo, kBinary)},
        {"DONT BINARY is the state already", Cmd(kDont, kBinary), ""},
        {"WONT BINARY is the state already", Cmd(kWont, kBinary), ""},
        {"DO TTYPE is refused", Cmd(kDo, kTtype), Cmd(kWont, kTtype)},
        {"WILL TTYPE is refused", Cmd(kWill, kTtype), Cmd(kDont, kTtype)},
        {"DONT TTYPE needs no answer", Cmd(kDont, kTtype), ""},
        {"WONT TTYPE needs no answer", Cmd(kWont, kTtype), ""},
        {"DO NAWS is refused", Cmd(kDo, kNaws), Cmd(kWont, kNaws)},
        {"WILL NAWS is refused", Cmd(kWill, kNaws), Cmd(kDont, kNaws)},
        {"DONT NAWS needs no answer", Cmd(kDont, kNaws), ""},
        {"WONT NAWS needs no answer", Cmd(kWont, kNaws), ""},
        {"DO of an unknown option is refused", Cmd(kDo, kUnknown), Cmd(kWont, kUnknown)},
        {"WILL of an unknown option is refused", Cmd(kWill, kUnknown), Cmd(kDont, kUnknown)},
        {"DONT of an unknown option", Cmd(kDont, kUnknown), ""},
        {"WONT of an unknown option", Cmd(kWont, kUnknown), ""},
        // a request repeated once agreed is answered once
        {"WILL BINARY twice", Cmd(kWill, kBinary) + Cmd(kWill, kBinary), Cmd(kDo, kBinary)},
        {"DO BINARY twice", Cmd(kDo, kBinary) + Cmd(kDo, kBinary), Cmd(kWill, kBinary)},
        {"DO ECHO twice", Cmd(kDo, kEcho) + Cmd(kDo, kEcho), ""},
        // an agreed option switched off is acknowledged once
        {"BINARY agreed, then WONT twice",
         Cmd(kWill, kBinary) + Cmd(kWont, kBinary) + Cmd(kWont, kBinary),
         Cmd(kDo, kBinary) + Cmd(kDont, kBinary)},
        {"ECHO agreed, then DONT", Cmd(kDo, kEcho) + Cmd(kDont, kEcho), Cmd(kWont, kEcho)},
        // refused first, asked for later: the door still echoes
        {"DONT ECHO, then DO ECHO", Cmd(kDont, kEcho) + Cmd(kDo, kEcho), Cmd(kWill, kEcho)},
        // a subnegotiation of a refused option is skipped, the data around it kept
        {"NAWS subnegotiation", std::string("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 9), ""},
    };
    for (const Case& c : cases) {
        for (bool split : {false, true}) {
            Pair p;
            p.line->Start();
            Waiting(p.sv[1]);
            const std::string data = p.Send("a" + c.client + "b", split);
            EXPECT_EQ(Waiting(p.sv[1]), c.door) << c.what << (split ? ", byte by byte" : "");
            EXPECT_EQ(data, "ab") << c.what << (split ? ", byte by byte" : "");
        }
    }
}

// Two sides that answer by the same rules, each taking the other's bytes until neither
// has anything to say: the talk ends, as RFC 1143 promises, in a few turns.
TEST(TelnetNegotiation, TwoSidesNeverLoop) {
    mx::kit::Telnet door, other;
    door.AskCharacterMode();
    other.AskCharacterMode();
    std::string data;
    int turns = 0;
    for (std::string to_other = door.TakeOutput(), to_door = other.TakeOutput();
         !to_other.empty() || !to_door.empty(); ++turns) {
        ASSERT_LT(turns, 5) << "the two sides keep answering each other";
        other.Feed(to_other, data);
        door.Feed(to_door, data);
        to_other = door.TakeOutput();
        to_door = other.TakeOutput();
    }
    EXPECT_EQ(data, "");
}

// A client's slip inside a subnegotiation (IAC SB 'V', then IAC SB where IAC SE belongs,
// then ESC and a lone IAC) once gave a stray 0xFF key when the bytes came one by one and
// none when they came together: the keys must not depend on how the network splits them.
TEST(TelnetInput, AProtocolSlipGivesTheSameKeysHoweverTheInputIsSplit) {
    const std::string raw("\xff\xfa\x56\xff\xfa\xfa\x1b\xff", 8);
    std::string whole_data;
    mx::kit::Telnet whole;
    whole.Feed(raw, whole_data);
    const std::string whole_answers = whole.TakeOutput();
    for (std::size_t cut = 0; cut <= raw.size(); ++cut) {
        mx::kit::Telnet at_cut;
        std::string data;
        at_cut.Feed(raw.substr(0, cut), data);
        at_cut.Feed(raw.substr(cut), data);
        EXPECT_EQ(data, whole_data) << "split at " << cut;
        EXPECT_EQ(at_cut.TakeOutput(), whole_answers) << "split at " << cut;
    }
    mx::kit::Telnet bytewise;
    std::string data;
    for (char byte : raw) bytewise.Feed(std::string(1, byte), data);
    EXPECT_EQ(data, whole_data);
}

}  // namespace
