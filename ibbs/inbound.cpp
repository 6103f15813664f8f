#include "ibbs/inbound.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "common/user_file.hpp"
#include "common/wall_files.hpp"
#include "ibbs/packets.hpp"
#include "ibbs/wall_merge.hpp"

namespace mx::ibbs {

namespace {

void InstallNodeList(RunContext& run, const std::string& packet) {
    run.Step("ERROR:003");
    if (!ReceivedPacketPresent(packet, 2)) return;
    run.Step("ERROR:004");
    // A copy when the inbound directory is on another file system, then one rename in
    // the IBBS directory: the board is never without a node list.
    ReplaceFile(packet, FilePath(run.config.ibbs_path, kNodeListName));
}

void MergeWallPacket(RunContext& run, const std::string& packet) {
    run.Step("ERROR:005");
    if (!ReceivedPacketPresent(packet, 2)) return;
    const std::string records = ReadWholeRecords(packet, QuoteRecord::kSize);
    run.screen.Show(kNewCount, CountText(FileSize(packet), QuoteRecord::kSize));

    long duplicates = 0, added = 0;
    std::optional<WallMerge> wall;
    for (std::size_t at = 0; at < records.size(); at += QuoteRecord::kSize) {
        std::string_view bytes = std::string_view(records).substr(at, QuoteRecord::kSize);
        if (bytes[QuoteRecord::kAuthorTwittedOffset] != 'N') {
            run.Step("ERROR:006");
            AutoTwit(run, QuoteRecord::Decode(bytes));
        }
        run.Step("ERROR:007");
        if (!wall) wall.emplace(run.WallFile(kQuoteDatabaseName));
        if (wall->Add(bytes)) {
            ++added;
        } else {
            ++duplicates;
        }
        run.screen.Progress(kDupesCount, NumberText(duplicates));
    }
    if (wall) wall->Close();
    run.screen.Settle();
    run.screen.Show(kMuralixCount, NumberText(added));
    run.log.Line("Skipped" + NumberText(duplicates) + " Duplicate Records");
    run.log.Line("Added" + NumberText(added) + " Records to MURALIX.DAT");
    DeleteFile(packet);
}

void MergeLockoutPacket(RunContext& run, const std::string& packet) {
    run.Step("ERROR:030");
    if (!ReceivedPacketPresent(packet, 1)) return;
    run.Step("ERROR:031");
    const std::string records = ReadWholeRecords(packet, LockoutRecord::kSize);
    std::string lines;
    for (std::size_t at = 0; at < records.size(); at += LockoutRecord::kSize) {
        lines += TrimRight(LockoutRecord::Decode(records.substr(at, LockoutRecord::kSize)).name);
        lines += "\r\n";
    }
    AppendLockoutNames(run.WallFile(kLockoutListName), lines);
    // Merged once: left in place, the same names would be appended at every run.
    DeleteFile(packet);
}

}  // namespace

void AutoTwit(RunContext& run, const QuoteRecord& quote) {
    std::string name;
    std::size_t at = UpdateUser(run.WallFile(kUserDatabaseName), TrimRight(quote.posted_by),
                                [&name](UserRecord& user) {
                                    user.twit_flag = 'Y';
                                    name = user.Key();
                                });
    if (at != 0) run.log.Line(name + " Auto Twitted on " + NameKey(quote.posted_at));
}

void AppendLockoutNames(const std::string& list_path, std::string_view lines) {
    int fd = ::open(list_path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) throw FileError("open", list_path, errno);
    std::string bytes;
    off_t end = ::lseek(fd, 0, SEEK_END);
    if (end > 0) {
        char last = 0;
        if (::pread(fd, &last, 1, end - 1) == 1 && last != '\n' && last != '\r') bytes = "\r\n";
    }
    bytes += lines;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            throw FileError("write", list_path, e);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) throw FileError("write", list_path, errno);
}

void RunInbound(RunContext& run) {
    LogStart(run, "MURALIX IBBS", " INBOUND ");
    run.screen.Mode(" INBOUND ", 34);
    const long node = run.config.own_node;
    const std::string node_list = run.InboundFile(PacketName(PacketKind::kNodeList, node));
    const std::string wall = run.InboundFile(PacketName(PacketKind::kWallToBoard, node));
    const std::string lockout = run.InboundFile(PacketName(PacketKind::kLockout, node));
    InstallNodeList(run, node_list);
    MergeWallPacket(run, wall);
    MergeLockoutPacket(run, lockout);
}

}  // namespace mx::ibbs
