#include "setup/quotes_manager.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/config.hpp"
#include "common/pack.hpp"
#include "common/records.hpp"
#include "common/removals.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "setup/record_browser.hpp"

namespace mx::setup {

namespace {

// Record `number` of the file now at the path (the lock follows a replaced file).
std::string ReadQuote(RecordFile& wall, std::size_t number) {
    RecordLock lock(wall);
    return wall.Read(number);
}

// Colour 8 (dark grey) is shown as light grey; the rest as stored.
int ShownColour(int colour) {
    return colour == 8 ? 7 : colour;
}

void DrawQuote(Console& console, const QuoteRecord& quote, bool removing, std::string_view notice) {
    const std::string text = TrimRight(quote.text);
    const std::string posted_at = TrimRight(quote.posted_at);
    const std::string posted_by = TrimRight(quote.posted_by);
    const std::string posted_on = TrimRight(quote.posted_on);
    const ScreenText screen[] = {
        {2, 2, 11, "-=< MURALIX Quotes Manager >=-"},
        {4, 1, 15, ">"},
        {4, 3, ShownColour(quote.colour), text},
        {4, static_cast<int>(text.size()) + 4, 15, "<"},
        {6, 2, 10, "Posted at :"},
        {6, 14, 15, posted_at},
        {7, 2, 10, "Posted by :"},
        {7, 14, 15, posted_by},
        {8, 2, 10, "Posted on :"},
        {8, 14, 15, posted_on},
        {10, 2, 14, "[D]elete Quote,   [Q]uit"},
        {11, 2, 14, "[=Back,  ]=Next"},
        {12, 2, 14, "[X]=Remove from Every Wall"},
    };
    console.ClearScreen();
    console.Draw(screen);
    if (removing) {
        const ScreenText line{9, 2, 12, "Marked for Removal from Every Wall"};
        console.Draw({&line, 1});
    }
    if (notice.empty()) return;
    const ScreenText line{13, 2, 12, notice};
    console.Draw({&line, 1});
}

void PackQuotes(Console& console, const std::string& database, const std::string& pack) {
    console.ClearScreen();
    console.SetColour(15);
    console.PrintLine("Packing Quotes Database...Please Wait");
    console.PrintLine();
    console.Flush();
    mx::PackQuotes(database, pack);
    console.SetColour(10);
    console.PrintLine("Finished Packing Quote Files");
}

// The lines of the post that record number belongs to, oldest record first: its first
// line and the continuation lines the door stored right before it, by the same author
// at the same board, three lines at most. A continuation line without its first line
// is a post of its own.
constexpr std::size_t kMostPostLines = 3;

std::vector<std::string> PostOf(RecordFile& wall, std::size_t number, std::size_t count) {
    RecordLock lock(wall);
    const std::size_t first = number > 2 ? number - 2 : 1;
    const std::size_t last = std::min(number + 2, count);
    std::vector<QuoteRecord> near;
    std::vector<std::string> bytes;
    for (std::size_t n = first; n <= last; ++n) {
        bytes.push_back(wall.Read(n));
        near.push_back(QuoteRecord::Decode(bytes.back()));
    }
    const std::size_t shown = number - first;
    auto same_post = [&](std::size_t a, std::size_t b) {
        return SameBoard(near[a].posted_by, near[b].posted_by) &&
               SameBoard(near[a].posted_at, near[b].posted_at);
    };
    std::size_t line_one = shown;
    for (std::size_t i = shown; i < near.size() && i - shown < kMostPostLines; ++i) {
        if (i > shown && (!same_post(i, shown) || near[i - 1].continuation != 'Y')) break;
        if (near[i].continuation != 'Y') {
            line_one = i;
            break;
        }
    }
    std::size_t oldest = line_one;
    while (oldest > 0 && line_one - oldest + 1 < kMostPostLines &&
           near[oldest - 1].continuation == 'Y' && same_post(oldest - 1, line_one)) {
        --oldest;
    }
    return {bytes.begin() + static_cast<long>(oldest),
            bytes.begin() + static_cast<long>(line_one) + 1};
}

// Why the shown quote may not be removed from every wall by this board, or nothing:
// the co-ordinator's sysop may remove any post, a board's sysop those posted there.
std::string RemovalRefusal(const std::optional<ConfigRecord>& config, const QuoteRecord& quote) {
    if (!config) {
        return "No " + std::string(kWallConfigName) + ": this board's name is not known";
    }
    if (SameBoard(quote.posted_by, kDeletedMark)) {
        return "This quote is marked deleted: there is nothing to remove";
    }
    if (!FlagIsOn(config->coordinator_flag) && !SameBoard(quote.posted_at, config->bbs_name)) {
        return "Posted at another board: only its sysop or the co-ordinator may remove it";
    }
    return {};
}

// The lines marked with X for removal from every wall, as the file held them, and the
// board's configuration that says whose posts may be marked (read at the first X).
class RemovalMarks {
  public:
    explicit RemovalMarks(std::string config_path) : config_path_(std::move(config_path)) {}

    bool Holds(const std::string& bytes) const {
        return std::find(lines_.begin(), lines_.end(), bytes) != lines_.end();
    }
    // Marks the post of the shown record, all its lines, or unmarks it when it is
    // marked; returns the refusal when this board may not remove it.
    std::string Toggle(RecordFile& wall, std::size_t number, std::size_t count,
                       const QuoteRecord& shown, const std::string& stored) {
        if (!config_) config_ = ReadConfig(config_path_);
        const std::string refusal = RemovalRefusal(*config_, shown);
        if (!refusal.empty()) return refusal;
        const bool unmark = Holds(stored);
        for (const std::string& line : PostOf(wall, number, count)) {
            const auto at = std::find(lines_.begin(), lines_.end(), line);
            if (unmark && at != lines_.end()) lines_.erase(at);
            if (!unmark && at == lines_.end()) lines_.push_back(line);
        }
        return {};
    }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::string config_path_;
    std::optional<std::optional<ConfigRecord>> config_;
    std::vector<std::string> lines_;
};

// Takes the lines marked for removal off every wall: kept and queued for the network
// first, so a stop before the local marks leaves a removal that comes back to take
// them; then marked deleted here. True when a line was marked.
bool RemoveEverywhere(ToolContext& tools, RecordFile& wall,
                      const std::vector<std::string>& removing) {
    std::string records;
    for (const std::string& bytes : removing) records += bytes;
    KeepRemovals(FilePath(tools.wall_directory, kKeptRemovalsName), records, tools.clock.Date());
    QueueRemovals(FilePath(tools.wall_directory, kRemovalQueueName), records);
    bool marked = false;
    for (const std::string& original : removing) {
        QuoteRecord mark = QuoteRecord::Decode(original);
        mark.posted_by = kDeletedMark;
        mark.posted_at = kDeletedMark;
        std::size_t number = 0;
        marked = WriteBackQuote(wall, number, original, mark.Encode()) || marked;
    }
    return marked;
}

}  // namespace

bool WriteBackQuote(RecordFile& wall, std::size_t& number, std::string_view original,
                    const std::string& marked) {
    RecordLock lock(wall);
    const std::size_t count = wall.CutCount();
    std::size_t found = 0;
    if (number >= 1 && number <= count && wall.Read(number) == original) {
        found = number;
    } else {
        RecordReader reader(wall, count);
        std::string_view bytes;
        while (found == 0 && reader.Next(bytes)) {
            if (bytes == original) found = reader.number();
        }
    }
    if (found == 0) return false;
    wall.Write(found, marked);
    number = found;
    return true;
}

void RunQuotesManager(ToolContext& tools) {
    Console& console = tools.console;
    const std::string path = FilePath(tools.wall_directory, kQuoteDatabaseName);
    RecordFile wall(path, QuoteRecord::kSize);
    const std::size_t count = CountOrDelete(wall);
    if (count == 0) return;

    std::string stored;  // the record as the file holds it
    QuoteRecord shown;
    std::size_t shown_number = 1;
    bool marked = false;
    RemovalMarks removal(FilePath(tools.wall_directory, kWallConfigName));
    BrowseActions actions;
    actions.load = [&](std::size_t number) {
        stored = ReadQuote(wall, number);
        shown = QuoteRecord::Decode(stored);
        shown_number = number;
    };
    actions.draw = [&](std::string_view notice) {
        DrawQuote(console, shown, removal.Holds(stored), notice);
    };
    actions.act = [&](int key, std::size_t& current) -> std::string {
        if (key == 'X') return removal.Toggle(wall, shown_number, count, shown, stored);
        QuoteRecord mark = shown;
        mark.posted_by = kDeletedMark;
        mark.posted_at = kDeletedMark;
        const std::string bytes = mark.Encode();
        if (!WriteBackQuote(wall, current, stored, bytes)) {
            return "This quote is no longer in " + std::string(kQuoteDatabaseName) +
                   ": nothing was written";
        }
        stored = bytes;
        shown = mark;
        shown_number = current;
        marked = true;
        return {};
    };
    BrowseRecords(console, count, "DX", actions);

    const std::vector<std::string>& removing = removal.lines();
    if (!removing.empty()) marked = RemoveEverywhere(tools, wall, removing) || marked;
    wall.Close();
    if (!marked && removing.empty()) return;
    if (marked) {
        PackQuotes(console, path, FilePath(tools.wall_directory, kQuotePackName));
    } else {
        console.ClearScreen();
    }
    if (!removing.empty()) {
        console.SetColour(10);
        console.PrintLine(BareNumber(static_cast<long>(removing.size())) +
                          " Lines Queued for Removal from Every Wall");
    }
    ReturnPause(console);
}

}  // namespace mx::setup
