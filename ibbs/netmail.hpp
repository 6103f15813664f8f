// The netmail writer: the next free message number of the netmail directory, stored
// messages (FTS-0001 header, kludge lines) that attach packets, and the test whether a
// packet is still waiting for the tosser.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/clock.hpp"
#include "common/records.hpp"
#include "ibbs/ibbs_log.hpp"

namespace mx::ibbs {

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

// A message prepared before its packet is written, so a message that cannot be
// written stops the job before any file changes.
struct PreparedMessage {
    Destination to;
    std::string packet;  // the path its subject attaches
    std::string bytes;
};

// A message is written under this name in the netmail directory before it takes its
// number.
inline constexpr std::string_view kMessageScratchName = "MXL-MSG.NEW";

// The board's netmail directory as one job sees it: one listing gives the next message
// number, and the headers of the messages listed are read once, at the first pending
// test, so a job's cost grows with its packets plus the messages, not their product.
class NetmailWriter {
  public:
    // The directory (netmail_path) and the origin (own address and numbers, attach_flag)
    // come from config; the clock dates the messages and log records them.
    NetmailWriter(const ConfigRecord& config, const Clock& clock, IbbsLog& log);

    // Lists the directory: the counter becomes the highest number among its *.MSG
    // files (any letter case; the number is the decimal value at the start of the name,
    // rounded), or of an earlier scan of this run when higher, plus 1.
    void Scan();

    // True when a message of the scan, or one this run wrote since, attaches
    // packet_path (the same path, or another name of the same file) and has not been
    // sent or exported yet (file-attach bit set, SENT bit clear): the packet is still
    // pending. A message that is gone or short when its header is read is not.
    bool AttachPending(const std::string& packet_path);

    // True when a file of the packet's name waits in the directory: the copy a tosser
    // spooling there (its packet directory set to the netmail directory) took of an
    // earlier packet and the mailer has not sent yet. The next copy of that name would
    // overwrite it, so the packet is still pending.
    bool CopyAwaitsMailer(std::string_view packet_name) const;

    // The message attaching packet_path for to, dated now. A number the header cannot
    // hold throws JobError.
    PreparedMessage Prepare(const std::string& packet_path, const Destination& to) const;

    // Writes it as the next message, "N.msg" with N the counter plus 1 (a number taken
    // meanwhile is skipped), and logs "Packet to Node ..., attached to N.msg"; returns
    // the file name.
    std::string Post(const PreparedMessage& message);

  private:
    void ReadWaitingAttachments();
    void RememberWaiting(const std::string& subject);

    std::string directory_;
    Origin origin_;
    const Clock& clock_;
    IbbsLog& log_;
    long long highest_ = 0;
    long long counter_ = 0;
    std::vector<std::string> listed_;  // the scan's messages, headers not read yet
    bool headers_read_ = false;
    // Subjects of the messages that still wait to carry their file, as written and as
    // the files they name (device, inode).
    std::unordered_set<std::string> waiting_subjects_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> waiting_files_;
};

}  // namespace mx::ibbs
