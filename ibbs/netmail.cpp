#include "ibbs/netmail.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>

#include "common/address.hpp"
#include "common/errors.hpp"
#include "common/text.hpp"
#include "ibbs/job_error.hpp"
#include "ibbs/run_context.hpp"

namespace mx::ibbs {

namespace {

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The kludge lines end LF CR, as the boards of this network have always written them.
constexpr std::string_view kLineEnd = "\n\r";

std::uint16_t HeaderValue(long value, std::string_view what) {
    if (value < 0 || value > 65535) {
        throw JobError("the netmail header cannot hold the " + std::string(what) + " " +
                       std::to_string(value) + " (0 to 65535)");
    }
    return static_cast<std::uint16_t>(value);
}

bool IsMessageName(std::string_view name) {
    return name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".MSG";
}

// Calls visit(path, name) for every regular file of the directory named *.MSG in any
// letter case.
template <typename Visit>
void ForEachMessage(const std::string& directory, Visit visit) {
    DIR* handle = ::opendir(directory.c_str());
    if (handle == nullptr) throw FileError("list", directory, errno);
    try {
        errno = 0;
        while (dirent* entry = ::readdir(handle)) {
            std::string_view name = entry->d_name;
            if (IsMessageName(name)) {
                std::string path = directory + "/" + std::string(name);
                struct stat st {};
                if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                    if (!visit(path, name)) break;
                }
            }
            errno = 0;
        }
        if (errno != 0) throw FileError("list", directory, errno);
    } catch (...) {
        ::closedir(handle);
        throw;
    }
    ::closedir(handle);
}

bool SamePacket(const std::string& subject, const std::string& packet_path) {
    if (subject == packet_path) return true;
    std::error_code error;
    return std::filesystem::equivalent(subject, packet_path, error) && !error;
}

}  // namespace

Destination RouteDestination(std::string_view route_address) {
    Address a = ParseAddress(route_address);
    // A route that names no node would send the packet nowhere: nothing is written.
    if (!a.well_formed)
        throw JobError("Route To Address \"" + Printable(TrimRight(route_address)) +
                       "\" is not zone:net/node (set it with mx-utils, key C, then B)");
    return Destination{a.zone, a.net, a.node, TrimRight(route_address)};
}

Destination NodeDestination(const NodeRecord& node) {
    return Destination{
        node.zone, node.net, node.node,
        BareNumber(node.zone) + ":" + BareNumber(node.net) + "/" + BareNumber(node.node)};
}

std::string MessageDate(const DateTime& when) {
    const std::string date = DateText(when);  // mm-dd-yyyy
    int month = std::atoi(date.substr(0, 2).c_str());
    std::string_view name = month >= 1 && month <= 12 ? kMonths[month - 1] : "???";
    return date.substr(3, 2) + " " + std::string(name) + " " + date.substr(8, 2) + "  " +
           TimeText(when);
}

std::string BuildMessage(const Destination& to, const Origin& from, std::string_view subject,
                         const DateTime& when) {
    NetmailHeader h;
    h.from_name = "Muralix IBBS";
    h.to_name = "Muralix";
    h.subject = std::string(subject);
    h.date_time = MessageDate(when);
    h.times_read = 1;
    h.dest_node = HeaderValue(to.node, "destination node");
    h.orig_node = HeaderValue(from.node, "origin node");
    h.cost = 0;
    h.orig_net = HeaderValue(from.net, "origin net");
    h.dest_net = HeaderValue(to.net, "destination net");
    h.dest_zone = HeaderValue(to.zone, "destination zone");
    h.orig_zone = HeaderValue(from.zone, "origin zone");
    const std::uint16_t base = NetmailHeader::kPrivate | NetmailHeader::kFileAttached |
                               NetmailHeader::kKillSent | NetmailHeader::kLocal;
    h.attributes = from.crash ? base | NetmailHeader::kCrash : base;

    std::string bytes = h.Encode();
    const std::string addresses = to.text + " " + from.address;
    for (const std::string& line : {"\x01IBBS: " + addresses, "\x01INTL " + addresses,
                                    std::string("\x01"
                                                "FLAGS KFS DIR"),
                                    std::string("\x01TID: MXL-IBBS 102")}) {
        bytes += line;
        bytes += kLineEnd;
    }
    return bytes;
}

long long HighestMessageNumber(const std::string& directory) {
    long long highest = 0;
    ForEachMessage(directory, [&](const std::string&, std::string_view name) {
        double value = std::nearbyint(ReadDecimal(name));  // halves to the even neighbour
        if (value > static_cast<double>(highest) && value < 1e15) {
            highest = static_cast<long long>(value);
        }
        return true;
    });
    return highest;
}

bool AttachPending(const std::string& directory, const std::string& packet_path) {
    bool pending = false;
    ForEachMessage(directory, [&](const std::string& path, std::string_view) {
        if (FileSize(path) < NetmailHeader::kSize) return true;
        // A message the tosser removes while we look is no longer pending.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return true;
        std::string bytes(NetmailHeader::kSize, '\0');
        ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
        ::close(fd);
        if (got != static_cast<ssize_t>(bytes.size())) return true;
        NetmailHeader h = NetmailHeader::Decode(bytes);
        if ((h.attributes & NetmailHeader::kFileAttached) != 0 &&
            (h.attributes & NetmailHeader::kSent) == 0 && SamePacket(h.subject, packet_path)) {
            pending = true;
            return false;
        }
        return true;
    });
    return pending;
}

bool CopyAwaitsMailer(const std::string& directory, std::string_view packet_name) {
    struct stat st {};
    const std::string path = directory + "/" + std::string(packet_name);
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void NetmailWriter::Scan() {
    highest_ = std::max(highest_, HighestMessageNumber(directory_));
    counter_ = highest_ + 1;
}

std::string NetmailWriter::Post(std::string_view bytes) {
    // Written whole under a name the mailer ignores, then given its number in one step
    // that never takes a number another program has taken since the scan: a mailer
    // never sees a message without its text, however the run ends.
    const std::string temporary = directory_ + "/" + std::string(kMessageScratchName);
    {
        RecordFile scratch(temporary, 1, RecordFile::Mode::kScratch);
        scratch.Truncate(0);
        scratch.WriteMany(1, bytes);
        scratch.Close();
    }
    for (;;) {
        ++counter_;
        std::string name = std::to_string(counter_) + ".msg";
        if (RenameNoReplace(temporary, directory_ + "/" + name)) return name;
    }
}

PreparedMessage PrepareMessage(const RunContext& run, const std::string& packet_path,
                               const Destination& to) {
    Origin from;
    from.address = run.own_address;
    from.zone = run.config.own_zone;
    from.net = run.config.own_net;
    from.node = run.config.own_node;
    from.crash = FlagIsOn(run.config.attach_flag);
    return PreparedMessage{to, BuildMessage(to, from, packet_path, run.clock.Now())};
}

void PostMessage(RunContext& run, const PreparedMessage& message) {
    std::string name = run.netmail.Post(message.bytes);
    run.log.Line("Packet to Node " + message.to.text + ", attached to " + name);
    run.screen.Show(kDestination, message.to.text);
}

}  // namespace mx::ibbs
