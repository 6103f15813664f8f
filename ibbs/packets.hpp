// Packet files: their names, the scratch files the jobs build them in, writing,
// testing and removing them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.hpp"

namespace mx::ibbs {

// Scratch files in the IBBS directory.
inline constexpr std::string_view kCollectionName = "MXL-IBBS.TMP";
inline constexpr std::string_view kLockoutScratchName = "MXL-LOCK.TMP";
inline constexpr std::string_view kNodeScratchName = "MXL-NODE.TMP";

enum class PacketKind {
    kWallToCoordinator,     // MXL00000.TBI, numbered by the sender
    kWallToBoard,           // MXL00000.TBO, numbered by the receiver
    kNodeList,              // MXN00000.TBO
    kLockout,               // MXB00000.TBO
    kRemovalToCoordinator,  // MXR00000.TBI, removals numbered by the sender
    kRemovalToBoard,        // MXR00000.TBO, numbered by the receiver
};

// The template with the number written right-aligned into its five digits. A number
// that does not fit (negative, or above 99999) would corrupt the name: JobError.
std::string PacketName(PacketKind kind, long number);

// The full path a netmail subject names for a packet written into directory: absolute
// and normalised, as the file system knows it. A path the tosser cannot carry (longer
// than 71 characters, or holding a blank or a comma, which separate the file names of
// an attach subject) throws JobError naming it.
std::string AttachablePath(std::string_view directory, std::string_view name);

// A packet a mailer put into the inbound directory, opened for reading without following
// a link (anything but a plain file is refused with a FileError saying what it is). It is
// taken only once it has stopped changing, read in pieces, and removed only while it is
// still the file that was read.
class ReceivedPacket {
  public:
    // A packet still changing after this long is left for the next run.
    static constexpr std::chrono::milliseconds kSettleLimit{5000};

    // Once it is removed, closer (when given) closes it beside the rest of the run.
    ReceivedPacket(const std::string& path, std::size_t record_length,
                   DescriptorCloser* closer = nullptr);

    const std::string& path() const { return file_.path(); }
    // Waits until nothing has changed the packet for settle_time, as the clock of
    // its file system tells (a packet renamed into place a moment ago waits the rest of
    // it), or as two looks that far apart agree where that clock cannot be read. Never
    // by the file's modification time: a mailer sets it to the sender's. False when the
    // packet still changes at the settle limit.
    bool Settle(std::chrono::nanoseconds settle_time);
    // The length of the packet as it was when it settled.
    std::uint64_t settled_size() const { return settled_.size; }
    // The next whole records after those read (at most about most_bytes of them), up to
    // the length it settled at; false when there are no more.
    bool NextRecords(std::string& out, std::size_t most_bytes = std::size_t{1} << 20);
    // The same records mapped in place of a copy (copied where the file system cannot map
    // them): valid until the next call. Should the packet be cut shorter meanwhile, what
    // was cut reads as NUL and watch() is marked.
    bool NextPiece(std::string_view& out, std::size_t most_bytes);
    std::shared_ptr<const CutWatch> watch() const { return watch_; }

    enum class Removal {
        kRemoved,   // nothing changed it since it settled: deleted
        kGrew,      // it changed while it was read: settle again and read on
        kReplaced,  // another file is at its name now: left for the next run
    };
    Removal RemoveIfUnchanged();

  private:
    // The whole records from read_ on that the next piece holds: none at the end.
    std::size_t NextCount(std::size_t most_bytes) const;

    RecordFile file_;
    DescriptorCloser* closer_;
    RecordFile::Look settled_;
    std::uint64_t read_ = 0;  // bytes of whole records read
    std::shared_ptr<CutWatch> watch_;
    RecordView piece_;  // the piece NextPiece mapped
    std::string copied_;  // or read, where it could not
};

// The received packet at path, then the later arrivals of the same name that a mailer
// stored beside it because the first was not merged yet (binkd names them
// "MXL00002.TBO.1", ".2", ...), oldest first. The first entry is always path itself.
std::vector<std::string> ReceivedPackets(const std::string& path);

// A count of records as the status screen shows it: the exact quotient of the length
// by the record length, with a leading blank ("  1.398601" style fractions for a file
// that ends in a part record).
std::string CountText(std::uint64_t file_length, std::size_t record_length);

// Gives the pages of a large fresh buffer before it is filled: one call where a fault at
// each page's first touch would cost more than the copy into it.
void PopulateForWriting(void* at, std::size_t bytes);

// The whole records of the file (a part record at the end is left out); nothing when it
// is missing. Opened read-only.
std::string ReadWholeRecords(const std::string& path, std::size_t record_length);

// Puts a new wall packet in place of the old in one step: the old packet's first
// prefix bytes (its whole records while a message still waits to carry it, none once
// it was handed over), then records. Doing it again gives the same packet.
void WriteWallPacket(const std::string& packet_path, std::uint64_t prefix,
                     std::string_view records);

}  // namespace mx::ibbs
