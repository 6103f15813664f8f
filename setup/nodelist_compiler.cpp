/*
 * Compiles the text list of address and name lines into a file of fixed-size node records.
 * ReadNodeEntries drops blank lines and pairs up the rest; RunNodelistCompiler shows each pair,
 * keeps those with a name and a well-formed address, and counts the others in Skipped.
 * WriteNodeList runs once, after the last pair, and swaps the finished file in for the old one.
 * Failures there are thrown to the caller, while a missing configuration or list is reported on
 * the screen.
 */
#include "setup/nodelist_compiler.hpp"

#include "common/address.hpp"
#include "common/config.hpp"
#include "common/files.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"

namespace mx::setup {

namespace {

constexpr int kAddressRow = 4;
constexpr int kNameRow = 5;
// Both labels start in column 2 and are 13 characters long, so they end in column 14.
constexpr int kValueColumn = 15;
constexpr int kTotalsRow = 7;

// What the compiler could not use, shown under the total.
struct Skipped {
    std::size_t blank_lines = 0;
    std::size_t bad_addresses = 0;  // no ":" or "/", or a number beyond 16 bits
    std::size_t without_name = 0;
};

void ShowValue(Console& console, int row, std::string_view value) {
    console.MoveCursor(row, kValueColumn);
    // Blanks columns 15 to 54 first, so a short value does not keep the tail of a longer one
    // before it.
    console.Print(std::string(40, ' '));
    console.MoveCursor(row, kValueColumn);
    console.SetColour(15);
    console.Print(value);
}

void ShowTotals(Console& console, std::size_t written, const Skipped& skipped) {
    console.MoveCursor(kTotalsRow, 1);
    console.SetColour(11);
    console.PrintLine(NumberText(static_cast<long>(written)) + " Entries Processed");
    const struct {
        std::size_t count;
        std::string_view text;
    } lines[] = {
        {skipped.blank_lines, " Blank Lines Skipped"},
        {skipped.bad_addresses, " Entries Skipped: Address Not zone:net/node"},
        {skipped.without_name, " Entries Skipped: Address Without a BBS Name"},
    };
    for (const auto& line : lines) {
        // Reasons that did not occur are left out, so a clean list shows only its total.
        if (line.count == 0) continue;
        console.SetColour(12);
        console.PrintLine(NumberText(static_cast<long>(line.count)) + std::string(line.text));
    }
}

// Writes the records to a new file beside the node list and renames it over the old
// one, so a failed compile leaves the previous list whole; the new list keeps the old
// one's owner and mode.
void WriteNodeList(const std::string& path, const std::vector<NodeRecord>& nodes) {
    // In the same directory as the list, so the rename stays within one file system.
    const std::string temporary = path + ".new";
    try {
        RecordFile out(temporary, NodeRecord::kSize);
        // A ".new" file left by an interrupted run may hold more records than this one writes;
        // without the cut its tail would end up in the new list.
        out.Truncate(0);
        RecordWriter writer(out);
        for (const NodeRecord& node : nodes) writer.Put(node.Encode());
        // The order matters: the writer's records go to the file, the file to the disk, and only
        // then does the rename make it the node list.
        writer.Flush();
        out.Sync();
        out.Close();
        // Must come before ReplaceFile, while the old list is still at path to copy from.
        CopyAccess(path, temporary);
        ReplaceFile(temporary, path);
    } catch (...) {
        try {
            DeleteFile(temporary);
        } catch (const FileError&) {
            // The first failure is the one to report.
        }
        // The inner handler has ended by now, so this rethrows the failure that stopped the
        // compile, not one from the deletion.
        throw;
    }
}

}  // namespace

std::vector<NodeEntry> ReadNodeEntries(std::string_view list_text, std::size_t& blank_lines) {
    // A DOS editor may end the file with Ctrl-Z.
    if (!list_text.empty() && list_text.back() == '\x1A') list_text.remove_suffix(1);
    std::vector<std::string> lines;
    blank_lines = 0;
    for (const std::string& line : SplitLines(list_text)) {
        // A line of nothing but blanks becomes empty here and counts as blank.
        std::string trimmed = TrimRight(line);
        if (trimmed.empty()) {
            ++blank_lines;
        } else {
            lines.push_back(std::move(trimmed));
        }
    }
    std::vector<NodeEntry> entries;
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        // Only the last entry can lack a name: five lines give entries at 0, 2 and 4, and for the
        // last, 5 < 5 is false.
        NodeEntry entry{lines[i], {}, i + 1 < lines.size()};
        if (entry.has_name) entry.name = lines[i + 1];
        entries.push_back(std::move(entry));
    }
    return entries;
}

void RunNodelistCompiler(ToolContext& tools) {
    Console& console = tools.console;
    console.ClearScreen();
    console.SetColour(10);
    console.MoveCursor(2, 1);
    const std::optional<ConfigRecord> loaded = LoadWallConfig(tools);
    // LoadWallConfig has already shown the reason and waited for a key.
    if (!loaded) return;
    const ConfigRecord& config = *loaded;

    const std::string list_path = FilePath(config.ibbs_path, kNodeSourceName);
    if (IsAbsent(list_path)) {
        // IsAbsent can also hold for a file that exists; that file is removed and reported as not
        // found too.
        if (FileExists(list_path)) DeleteFile(list_path);
        console.PrintLine("File Not Found");
        ReturnPause(console);
        return;
    }
    console.PrintLine("Compiling Nodelist.... Please Wait");
    console.SetColour(14);
    console.MoveCursor(kAddressRow, 2);
    console.Print("Processing : ");
    console.MoveCursor(kNameRow, 2);
    console.Print("BBS Name   : ");

    Skipped skipped;
    std::vector<NodeRecord> nodes;
    // The entries own their strings, so they outlast the file's text, which is gone once the list
    // is built.
    for (const NodeEntry& entry : ReadNodeEntries(ReadTextFile(list_path), skipped.blank_lines)) {
        ShowValue(console, kAddressRow, entry.address);
        ShowValue(console, kNameRow, entry.name);
        // Tested before the address, so an entry with neither a name nor a good address is counted
        // once, as without a name.
        if (!entry.has_name) {
            ++skipped.without_name;
            continue;
        }
        const Address address = ParseAddress(entry.address);
        if (!address.well_formed) {
            ++skipped.bad_addresses;
            continue;
        }
        nodes.push_back(NodeRecord{address.zone, address.net, address.node, entry.name});
    }
    // Reached even when no pair was usable; the node list then becomes an empty file.
    WriteNodeList(FilePath(config.ibbs_path, kNodeListName), nodes);
    // Seven lines that are not blank make four entries; with one bad address and the last one
    // nameless, the total is 2 and each of those two reasons shows 1.
    ShowTotals(console, nodes.size(), skipped);
    ReturnPause(console);
}

}  // namespace mx::setup
