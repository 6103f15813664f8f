#include "ibbs/netmail.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>

#include "common/address.hpp"
#include "common/errors.hpp"
#include "common/files.hpp"
#include "common/text.hpp"
#include "ibbs/job_error.hpp"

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

// The TID line names the version by its digits alone: "102" for 1.0.2.
std::string VersionDigits() {
    std::string digits;
    for (char c : std::string_view(MXL_IBBS_VERSION)) {
        if (c != '.') digits += c;
    }
    return digits;
}

bool IsMessageName(std::string_view name) {
    return name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".MSG";
}

// True for a regular file (a link is followed, as an open would); the listing's own
// type saves a stat where it knows.
bool IsRegularFile(const std::string& path, unsigned char listed_type) {
    if (listed_type == DT_REG) return true;
    if (listed_type != DT_LNK && listed_type != DT_UNKNOWN) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
                if (IsRegularFile(path, entry->d_type)) visit(std::move(path), name);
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

// The message's header, or nothing when it is gone or shorter than a header (the
// tosser may remove it while we look).
std::optional<NetmailHeader> ReadHeader(const std::string& path) {
    // Non-blocking: a pipe put in a message's place must not hold the run.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string bytes(NetmailHeader::kSize, '\0');
    ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    if (got != static_cast<ssize_t>(bytes.size())) return std::nullopt;
    return NetmailHeader::Decode(bytes);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> FileOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>{st.st_dev, st.st_ino};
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
                                    "\x01TID: MXL-IBBS " + VersionDigits()}) {
        bytes += line;
        bytes += kLineEnd;
    }
    return bytes;
}

NetmailWriter::NetmailWriter(const ConfigRecord& config, const Clock& clock, IbbsLog& log)
    : directory_(TrimRight(config.netmail_path)), clock_(clock), log_(log) {
    origin_.address = TrimRight(config.own_address);
    origin_.zone = config.own_zone;
    origin_.net = config.own_net;
    origin_.node = config.own_node;
    origin_.crash = FlagIsOn(config.attach_flag);
}

void NetmailWriter::Scan() {
    listed_.clear();
    waiting_subjects_.clear();
    waiting_files_.clear();
    headers_read_ = false;
    ForEachMessage(directory_, [&](std::string path, std::string_view name) {
        double value = std::nearbyint(ReadDecimal(name));  // halves to the even neighbour
        if (value > static_cast<double>(highest_) && value < 1e15) {
            highest_ = static_cast<long long>(value);
        }
        listed_.push_back(std::move(path));
    });
    counter_ = highest_ + 1;
}

void NetmailWriter::RememberWaiting(const std::string& subject) {
    waiting_subjects_.insert(subject);
    if (auto file = FileOf(subject)) waiting_files_.insert(*file);
}

void NetmailWriter::ReadWaitingAttachments() {
    for (const std::string& path : listed_) {
        std::optional<NetmailHeader> h = ReadHeader(path);
        if (h && (h->attributes & NetmailHeader::kFileAttached) != 0 &&
            (h->attributes & NetmailHeader::kSent) == 0) {
            RememberWaiting(h->subject);
        }
    }
    listed_.clear();
    headers_read_ = true;
}

bool NetmailWriter::AttachPending(const std::string& packet_path) {
    if (!headers_read_) ReadWaitingAttachments();
    if (waiting_subjects_.count(packet_path) != 0) return true;
    auto file = FileOf(packet_path);
    return file && waiting_files_.count(*file) != 0;
}

bool NetmailWriter::CopyAwaitsMailer(std::string_view packet_name) const {
    struct stat st {};
    const std::string path = directory_ + "/" + std::string(packet_name);
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

PreparedMessage NetmailWriter::Prepare(const std::string& packet_path,
                                       const Destination& to) const {
    return PreparedMessage{to, packet_path, BuildMessage(to, origin_, packet_path, clock_.Now())};
}

std::string NetmailWriter::Post(const PreparedMessage& message) {
    // Written whole under a name the mailer ignores, then given its number in one step
    // that never takes a number another program has taken since the scan: a mailer
    // never sees a message without its text, however the run ends.
    const std::string temporary = directory_ + "/" + std::string(kMessageScratchName);
    {
        RecordFile scratch(temporary, 1, RecordFile::Mode::kScratch);
        scratch.Truncate(0);
        scratch.WriteMany(1, message.bytes);
        scratch.Close();
    }
    std::string name;
    for (;;) {
        ++counter_;
        name = std::to_string(counter_) + ".msg";
        if (RenameNoReplace(temporary, directory_ + "/" + name)) break;
    }
    // It waits for the tosser like those of the scan: a later test of its packet sees it.
    if (headers_read_) {
        RememberWaiting(message.packet);
    } else {
        listed_.push_back(directory_ + "/" + name);
    }
    log_.Line("Packet to Node " + message.to.text + ", attached to " + name);
    return name;
}

}  // namespace mx::ibbs
