/*
 * Loads the 512-byte configuration record and writes it back to two files. ReadConfig lets an
 * absent or short file pass, while LoadConfig turns either into a ConfigError. DeriveOwnNumbers
 * only changes the record in memory, so it has to run before WriteConfigFiles for the new numbers
 * to reach the disk.
 */
#include "common/config.hpp"

#include <cerrno>

#include "common/address.hpp"
#include "common/files.hpp"
#include "common/text.hpp"

namespace mx {

std::optional<ConfigRecord> ReadConfig(const std::string& path) {
    if (IsAbsent(path)) return std::nullopt;
    RecordFile file(path, ConfigRecord::kSize, RecordFile::Mode::kReadOnly);
    ConfigRecord record = ConfigRecord::Decode(file.Read(1));
    file.Close();
    return record;
}

ConfigRecord LoadConfig(const std::string& path) {
    try {
        RecordFile file(path, ConfigRecord::kSize, RecordFile::Mode::kReadOnly);
        const std::uint64_t size = file.Size();
        if (size < ConfigRecord::kSize) {
            // ConfigError is not a FileError, so it leaves through the handler below unchanged.
            throw ConfigError(path + " is too short (" + std::to_string(size) +
                              " bytes, the record needs " + std::to_string(ConfigRecord::kSize) +
                              ")");
        }
        ConfigRecord record = ConfigRecord::Decode(file.Read(1));
        file.Close();
        return record;
    } catch (const FileError& failure) {
        if (failure.error_number() == ENOENT) throw ConfigError(path + " is missing");
        throw ConfigError(failure.what());
    }
}

bool DeriveOwnNumbers(ConfigRecord& record) {
    Address a = ParseAddress(record.own_address);
    // The fields are overwritten even when the result is false: "5" gives zone 0, net 0 and node
    // 5.
    record.own_zone = a.zone;
    record.own_net = a.net;
    record.own_node = a.node;
    return a.well_formed;
}

namespace {

// Puts the record as record 1 of path: bytes past 512 in an existing file stay, as
// with an in-place write, but the new content reaches the name only by rename.
void WriteRecordOne(const std::string& path, const std::string& bytes) {
    std::string temporary = path + ".new";
    std::string tail;
    if (FileExists(path) && FileSize(path) > ConfigRecord::kSize) {
        // A 600-byte file leaves an 88-byte tail to carry over.
        tail = ReadTextFile(path).substr(ConfigRecord::kSize);
    }
    {
        RecordFile out(temporary, ConfigRecord::kSize, RecordFile::Mode::kScratch);
        out.Truncate(0);
        out.WriteMany(1, bytes + tail);
        // Synced before the rename, so the name does not come to point at content that is not yet
        // on disk.
        out.Sync();
        out.Close();
    }
    ReplaceFile(temporary, path);
}

}  // namespace

void WriteConfigFiles(const ConfigRecord& record, std::string_view wall_directory) {
    std::string bytes = record.Encode();
    WriteRecordOne(FilePath(wall_directory, kWallConfigName), bytes);
    WriteRecordOne(FilePath(record.ibbs_path, kIbbsConfigName), bytes);
}

}  // namespace mx
