// The netmail writer: the next free message number of the netmail directory, stored
// messages (FTS-0001 header, kludge lines) that attach packets, and the test whether a
// packet is still waiting for the tosser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/records.hpp"

namespace mx::ibbs {

struct RunContext;

// Where a message goes, as numbers for the header and as text for the kludge lines.
struct Destination {
    long zone = 0;
    long net = 0;
    long node = 0;
    std::string text;
};

// A board's messages go to its route address (zone:net/node, parsed like own_address).
Destination RouteDestination(std::string_view route_address);
// The co-ordinator's go to a board of its node list.
Destination NodeDestination(const NodeRecord& node);

// What the header and the kludge lines say about this board.
struct Origin {
    std::string address;  // own address text
    long zone = 0, net = 0, node = 0;
    bool crash = false;  // attach_flag on: the message goes crash
};

// "DD Mon YY  HH:MM:SS", the header's date and time.
std::string MessageDate(const DateTime& when);

// The whole message file: the 190-byte header and the four kludge lines, each ended by
// LF CR, with no NUL after them. A number the header cannot hold (outside 0 to 65535)
// throws JobError.
std::string BuildMessage(const Destination& to, const Origin& from, std::string_view subject,
                         const DateTime& when);

// The highest number among the directory's *.MSG files (any letter case; the number
// is the decimal value at the start of the name, rounded); 0 when there is none.
long long HighestMessageNumber(const std::string& directory);

// True when a message in the directory attaches packet_path and has not been sent or
// exported yet (file-attach bit set, SENT bit clear): the packet is still pending.
bool AttachPending(const std::string& directory, const std::string& packet_path);

// True when a file of the packet's name waits in the netmail directory: the copy a
// tosser spooling there (its packet directory set to the netmail directory) took of an
// earlier packet and the mailer has not sent yet. The next copy of that name would
// overwrite it, so the packet is still pending.
bool CopyAwaitsMailer(const std::string& directory, std::string_view packet_name);

// A message is written under this name in the netmail directory before it takes its
// number.
inline constexpr std::string_view kMessageScratchName = "MXL-MSG.NEW";

class NetmailWriter {
  public:
    explicit NetmailWriter(std::string directory) : directory_(std::move(directory)) {}
    const std::string& directory() const { return directory_; }

    // Sets the counter to the highest number in the directory (or of an earlier scan
    // of this run, when higher) plus 1.
    void Scan();
    // Writes bytes as the next message, "N.msg" with N the counter plus 1 (a number
    // taken meanwhile is skipped); returns the file name.
    std::string Post(std::string_view bytes);

  private:
    std::string directory_;
    long long highest_ = 0;
    long long counter_ = 0;
};

// A message prepared before its packet is written, so a message that cannot be
// written stops the job before any file changes.
struct PreparedMessage {
    Destination to;
    std::string bytes;
};
PreparedMessage PrepareMessage(const RunContext& run, const std::string& packet_path,
                               const Destination& to);
// Writes it, logs "Packet to Node ..., attached to N.msg" and shows the destination.
void PostMessage(RunContext& run, const PreparedMessage& message);

}  // namespace mx::ibbs
