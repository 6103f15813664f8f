/*
 * Builds packet names and attach paths, reads packets from the inbound directory and writes
 * outgoing wall packets. A received packet goes through Settle, then NextPiece or NextRecords
 * until they return false, then RemoveIfUnchanged. The three stages share two members: settled_,
 * the look that fixes how far reading goes and what the removal compares with, and read_, how far
 * reading has come. When the removal reports growth, a new Settle moves the end while read_ stays,
 * so reading goes on behind the records already taken.
 */
#include "ibbs/packets.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "ibbs/job_error.hpp"

namespace mx::ibbs {

namespace {

struct Template {
    std::string_view prefix;
    std::string_view extension;
};

Template TemplateOf(PacketKind kind) {
    switch (kind) {
        case PacketKind::kWallToCoordinator:
            return {"MXL", ".TBI"};
        case PacketKind::kWallToBoard:
            return {"MXL", ".TBO"};
        case PacketKind::kNodeList:
            return {"MXN", ".TBO"};
        case PacketKind::kLockout:
            return {"MXB", ".TBO"};
        case PacketKind::kRemovalToCoordinator:
            return {"MXR", ".TBI"};
        case PacketKind::kRemovalToBoard:
            return {"MXR", ".TBO"};
    }
    // Reached only by a value outside the enumerators; with no default above, a compiler can still
    // warn of an enumerator left out.
    return {"MXL", ".TBO"};
}

// The tosser reads at most this much of a subject as one file name.
constexpr std::size_t kLongestAttachPath = 71;

}  // namespace

// kRemovalToBoard with number 42 gives "MXR00042.TBO". The range check comes first because %05ld
// pads but never cuts: 100000 would print six digits.
std::string PacketName(PacketKind kind, long number) {
    Template t = TemplateOf(kind);
    if (number < 0 || number > 99999) {
        throw JobError("node number " + std::to_string(number) + " does not fit the " +
                       std::string(t.prefix) + "00000" + std::string(t.extension) +
                       " packet name (0 to 99999)");
    }
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05ld", number);
    return std::string(t.prefix) + digits + std::string(t.extension);
}

std::string AttachablePath(std::string_view directory, std::string_view name) {
    std::filesystem::path path(FilePath(directory, name));
    std::string full = std::filesystem::absolute(path).lexically_normal().string();
    // Measured on the absolute path, so the directory's length counts however short the given one
    // was; 71 characters pass, 72 throw.
    if (full.size() > kLongestAttachPath) {
        throw JobError("the packet path " + full + " is longer than " +
                       std::to_string(kLongestAttachPath) +
                       " characters: the tosser cannot attach it");
    }
    if (full.find_first_of(" ,") != std::string::npos) {
        throw JobError("the packet path " + full +
                       " holds a blank or a comma: the tosser cannot attach it");
    }
    return full;
}

ReceivedPacket::ReceivedPacket(const std::string& path, std::size_t record_length,
                               DescriptorCloser* closer)
    : file_(path, record_length, RecordFile::Mode::kReceived),
      closer_(closer),
      watch_(std::make_shared<CutWatch>(path)) {}

// With a settle time of 2 s and a packet changed 0.5 s ago, it sleeps 1.5 s, looks again and, if
// the look is the same, finds the age sufficient. A change seen on the way replaces the look, and
// the age is measured anew from it.
bool ReceivedPacket::Settle(std::chrono::nanoseconds settle_time) {
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + kSettleLimit;
    const std::int64_t settle_ns = settle_time.count();
    const std::string directory = std::filesystem::path(path()).parent_path().string();
    RecordFile::Look look = file_.LookNow();
    for (;;) {
        // The full time stays in force when the clock cannot be read, or when the change is
        // stamped at or after the present and the age is no use for shortening the wait.
        std::int64_t wait_ns = settle_ns;
        if (const auto now = FileSystemNow(directory.empty() ? "." : directory)) {
            const std::int64_t age = *now - look.changed_ns;
            if (age >= settle_ns) break;
            if (age > 0) wait_ns = settle_ns - age;
        }
        // Gives up before a sleep that would end past the limit, not after it; settled_ then keeps
        // its former value.
        if (steady_clock::now() + std::chrono::nanoseconds(wait_ns) > deadline) return false;
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
        const RecordFile::Look again = file_.LookNow();
        // Unchanged over a whole settle time: settled whatever the clocks say.
        if (again == look && wait_ns == settle_ns) break;
        look = again;
    }
    settled_ = look;
    return true;
}

// With records of 100 bytes, a settled size of 1050 and 800 bytes read, the end is 1000 and two
// records remain; a most_bytes of 512 allows five, so the result is 2. A most_bytes below one
// record still allows one, or a reader would stop early.
std::size_t ReceivedPacket::NextCount(std::size_t most_bytes) const {
    const std::size_t length = file_.record_length();
    const std::uint64_t end = settled_.size / length * length;
    if (read_ >= end) return 0;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(end - read_,
                                std::max(most_bytes / length, std::size_t{1}) * length) /
        length);
}

bool ReceivedPacket::NextPiece(std::string_view& out, std::size_t most_bytes) {
    const std::size_t length = file_.record_length();
    const std::size_t records = NextCount(most_bytes);
    // Lets go of the previous mapping even when nothing follows, so views from the last call end
    // here.
    piece_ = RecordView();
    if (records == 0) return false;
    try {
        piece_ = RecordView(file_, read_ / length + 1, records, watch_);
        out = piece_.bytes();
    } catch (const FileError&) {
        // read_ has not moved yet, so the copy starts at the same record. NextRecords moves it
        // itself, hence the return before the addition below.
        if (!NextRecords(copied_, most_bytes)) return false;
        out = copied_;
        return true;
    }
    read_ += out.size();
    return true;
}

bool ReceivedPacket::NextRecords(std::string& out, std::size_t most_bytes) {
    const std::size_t length = file_.record_length();
    const std::size_t records = NextCount(most_bytes);
    if (records == 0) return false;
    // Only a buffer that has to grow gets its pages populated; a caller that passes the same
    // string again pays for this once.
    if (out.capacity() < records * length) {
        out.reserve(records * length);
        PopulateForWriting(out.data(), out.capacity());
    }
    // Record numbers start at 1: with 800 bytes of 100-byte records read, the next is number 9.
    const std::size_t got = file_.ReadMany(read_ / length + 1, records, out);
    // Shorter than it was a moment ago: what was not there is not read as NUL records.
    out.resize(got / length * length);
    read_ += out.size();
    return !out.empty();
}

// Rounds inward to whole pages, so no memory outside the buffer is touched. With 4096-byte pages,
// 20000 bytes at address 5000 give 8192 to 24576, four pages. A range of one page or less is left
// alone, and the comparison by addition also covers an end that falls before first.
void PopulateForWriting(void* at, std::size_t bytes) {
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t first = (start + page - 1) / page * page,
                         end = (start + bytes) / page * page;
    // Only a help: where the kernel cannot, the pages come at their first touch as before.
    if (end > first + page) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
}

ReceivedPacket::Removal ReceivedPacket::RemoveIfUnchanged() {
    // Unmapped first: a mapping would hold the file, and its pages, after the close.
    piece_ = RecordView();
    const RecordFile::Look now = file_.LookNow();
    const std::optional<RecordFile::Look> at_name = LookAt(path());
    // Compares the open file with whatever bears its name now. This must come before the deletion,
    // which goes by name and would otherwise take a newer packet nobody has read; a name that is
    // gone counts as replaced too.
    if (!at_name || at_name->device != now.device || at_name->inode != now.inode) {
        return Removal::kReplaced;
    }
    // Nothing is deleted and read_ is kept, so the caller can settle again and read only what was
    // added.
    if (now != settled_) return Removal::kGrew;
    DeleteFile(path());
    if (closer_ != nullptr) closer_->Close(file_.Release());
    return Removal::kRemoved;
}

std::vector<std::string> ReceivedPackets(const std::string& path) {
    const std::filesystem::path packet(path);
    // The closing dot keeps the packet itself out of the matches; upper case on both sides lets
    // "mxl00002.tbo.1" match.
    const std::string key = Upper(packet.filename().string()) + ".";
    std::vector<std::pair<unsigned long, std::string>> later;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(packet.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= key.size() || Upper(name.substr(0, key.size())) != key) continue;
        const std::string number = name.substr(key.size());
        // Nine digits at most fit even a 32-bit unsigned long, so stoul below cannot overflow.
        if (number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        later.push_back({std::stoul(number), entry.path().string()});
    }
    // A directory that cannot be opened gives an empty loop, and its error is raised here instead
    // of passing for no later arrivals.
    if (error) throw FileError("list", packet.parent_path().string(), error.value());
    // Sorted by number, not by text, so ".10" comes after ".2".
    std::sort(later.begin(), later.end());
    std::vector<std::string> paths = {path};
    for (const auto& [number, later_path] : later) paths.push_back(later_path);
    return paths;
}

// A length of 250 with records of 100 gives " 2.5"; fractions are shown to seven significant
// digits. The record length must not be zero.
std::string CountText(std::uint64_t file_length, std::size_t record_length) {
    if (file_length % record_length == 0) {
        return NumberText(static_cast<long>(file_length / record_length));
    }
    char text[32];
    std::snprintf(text, sizeof text, " %.7g",
                  static_cast<double>(file_length) / static_cast<double>(record_length));
    return text;
}

std::string ReadWholeRecords(const std::string& path, std::size_t record_length) {
    if (!FileExists(path)) return {};
    RecordFile file(path, record_length, RecordFile::Mode::kReadOnly);
    std::string records;
    file.ReadMany(1, file.CutCount(), records);
    file.Close();
    return records;
}

void WriteWallPacket(const std::string& packet_path, std::uint64_t prefix,
                     std::string_view records) {
    std::string bytes;
    // Cutting to the prefix is what makes a repeat harmless: if a stopped run already wrote 300
    // new bytes behind a prefix of 200, they are dropped here and added once more. With a prefix
    // of 0 the old packet is not read at all.
    if (prefix > 0) bytes = ReadWholeRecords(packet_path, QuoteRecord::kSize).substr(0, prefix);
    bytes += records;
    ReplaceWithBytes(packet_path, bytes);
}

}  // namespace mx::ibbs
