#include "setup/reset.hpp"

#include "common/files.hpp"
#include "common/records.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "setup/keyboard.hpp"

namespace mx::setup {

namespace {

// The database at path, under its lock: with at least two whole records it is
// replaced, in one step, by a file of first_record alone (keeping the owner and mode
// the BBS's account needs); a shorter file is deleted. Stopped at any point, the
// database is the old one or the new one, so a second reset finishes the job.
void ResetDatabase(const std::string& path, std::size_t record_length,
                   const std::string& first_record) {
    if (!FileExists(path)) return;
    RecordFile database(path, record_length, RecordFile::Mode::kExisting);
    RecordLock lock(database);
    if (database.Size() >= 2 * record_length) {
        ReplaceWithBytes(path, first_record);
    } else {
        DeleteFile(path);
    }
}

// Deletes a file others append to, once no append is under way.
void DeleteLocked(const std::string& path, std::size_t record_length) {
    if (!FileExists(path)) return;
    RecordFile file(path, record_length, RecordFile::Mode::kExisting);
    RecordLock lock(file);
    DeleteFile(path);
}

UserRecord ResetUser(const Clock& clock) {
    UserRecord user;
    user.name = "MX-UTILS Reset";
    user.twit_count = 0;
    user.first_date = clock.Date();
    user.last_date = user.first_date;
    user.last_time = clock.ShortTime();
    user.twit_flag = 'N';
    return user;
}

QuoteRecord WelcomeQuote(const Clock& clock) {
    QuoteRecord quote;
    quote.text = "Welcome to MURALIX... an InterBBS Grafitti Wall";
    quote.colour = 8;
    quote.posted_by = "MXL-UTIL";
    quote.posted_at = "LOCAL";
    quote.posted_on = clock.Date();
    quote.author_twitted = '\0';
    quote.continuation = '\0';
    return quote;
}

}  // namespace

void ResetWall(const std::string& wall_directory, const Clock& clock) {
    DeleteFile(FilePath(wall_directory, kTopTwitsName));
    DeleteFile(FilePath(wall_directory, kCountdownName));
    ResetDatabase(FilePath(wall_directory, kUserDatabaseName), UserRecord::kSize,
                  ResetUser(clock).Encode());
    ResetDatabase(FilePath(wall_directory, kQuoteDatabaseName), QuoteRecord::kSize,
                  WelcomeQuote(clock).Encode());
    DeleteLocked(FilePath(wall_directory, kExportName), QuoteRecord::kSize);
}

void RunReset(ToolContext& tools) {
    Console& console = tools.console;
    console.ClearScreen();
    console.SetColour(15);
    console.PrintLine("     ******** WARNING *********");
    console.PrintLine();
    console.SetColour(10);
    console.PrintLine("Resetting MURALIX will Delete all User and");
    console.PrintLine("Wall Grafitti data files. ");
    console.PrintLine();
    console.SetColour(14);
    console.PrintLine("Do You Want to Reset the Wall (Y/N)");
    for (;;) {
        int key = UpperLetter(ReadKeyOrClose(console));
        if (key == 'N') return;
        if (key == 'Y') break;
    }
    ResetWall(tools.wall_directory, tools.clock);
    console.SetColour(11);
    console.PrintLine();
    console.PrintLine("MURALIX has been Reset");
    console.PrintLine();
    ReturnPause(console);
}

}  // namespace mx::setup
