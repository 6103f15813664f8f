#include "setup/quotes_manager.hpp"

#include <string>

#include "common/pack.hpp"
#include "common/records.hpp"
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

void DrawQuote(Console& console, const QuoteRecord& quote, std::string_view notice) {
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
    };
    console.ClearScreen();
    console.Draw(screen);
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
    PackDatabase(database, pack, QuoteRecord::kSize,
                 {QuoteRecord::kPostedByOffset, QuoteRecord::kPostedByWidth});
    console.SetColour(10);
    console.PrintLine("Finished Packing Quote Files");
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
    bool marked = false;
    BrowseActions actions;
    actions.load = [&](std::size_t number) {
        stored = ReadQuote(wall, number);
        shown = QuoteRecord::Decode(stored);
    };
    actions.draw = [&](std::string_view notice) { DrawQuote(console, shown, notice); };
    actions.act = [&](int, std::size_t& current) -> std::string {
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
        marked = true;
        return {};
    };
    BrowseRecords(console, count, "D", actions);

    wall.Close();
    if (!marked) return;
    PackQuotes(console, path, FilePath(tools.wall_directory, kQuotePackName));
    ReturnPause(console);
}

}  // namespace mx::setup
