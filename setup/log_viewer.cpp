/*
 * Pages a log to the console, then offers to delete it. The reader pulls the file into a buffer in
 * 16 KB chunks and cuts it into lines ending in CR, LF or CR LF, and the pager prints these until
 * the end or an N. Deletion is offered only once the end was reached, after the reader has closed
 * the file.
 */
#include "setup/log_viewer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/config.hpp"
#include "common/errors.hpp"
#include "common/files.hpp"
#include "common/text.hpp"
#include "common/wall_files.hpp"
#include "setup/key_choice.hpp"

namespace mx::setup {

TextLineReader::TextLineReader(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw FileError("open", path_, errno);
}

TextLineReader::~TextLineReader() {
    if (fd_ >= 0) ::close(fd_);
}

// Setting -1 keeps the destructor from closing the same descriptor number again.
void TextLineReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Drops the text already handed out and appends one chunk, so the unread tail moves to index 0 and
// positions taken before the call no longer hold. False means end of file or a closed reader; a
// read error throws.
bool TextLineReader::Fill() {
    if (eof_ || fd_ < 0) return false;
    buffer_.erase(0, start_);
    start_ = 0;
    char chunk[1 << 14];
    ssize_t n;
    do {
        n = ::read(fd_, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw FileError("read", path_, errno);
    if (n == 0) {
        eof_ = true;
        return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

bool TextLineReader::AtEnd() {
    for (;;) {
        // The LF of a pair may arrive in a later chunk: with "A\r" then "\nB", skipping it here
        // gives "A" and "B" with no empty line between.
        if (after_cr_ && start_ < buffer_.size()) {
            if (buffer_[start_] == '\n') ++start_;
            after_cr_ = false;
        }
        if (start_ < buffer_.size()) return false;
        if (!Fill()) return true;
    }
}

std::optional<std::string> TextLineReader::Next() {
    if (AtEnd()) return std::nullopt;
    for (;;) {
        std::size_t end = buffer_.find_first_of("\r\n", start_);
        if (end != std::string::npos) {
            std::string line = buffer_.substr(start_, end - start_);
            after_cr_ = buffer_[end] == '\r';
            start_ = end + 1;
            return line;
        }
        // After a successful fill the search restarts from the line's beginning, as the buffer has
        // shifted.
        if (!Fill()) {
            std::string line = buffer_.substr(start_);  // the last line has no end
            start_ = buffer_.size();
            return line;
        }
    }
}

namespace {

// Shows the log a page at a time. False when the sysop stopped at "Continue (Y/n)";
// true once the end has been shown and one more page asked for.
bool ShowPages(Console& console, TextLineReader& log) {
    // Testing the end before each page avoids a blank last page; an empty log returns true without
    // a prompt.
    while (!log.AtEnd()) {
        console.SetColour(2);
        for (int shown = 0; shown < kLogPageLines; ++shown) {
            std::optional<std::string> line = log.Next();
            if (!line) break;
            console.PrintLine(TrimRight(*line));
        }
        console.SetColour(15);
        console.PrintLine("Continue (Y/n)");
        if (WaitForChoice(console, "YN\r") == 'N') return false;
    }
    return true;
}

}  // namespace

void RunLogViewer(ToolContext& tools, LogKind kind) {
    Console& console = tools.console;
    console.ClearScreen();
    const std::optional<ConfigRecord> loaded = LoadWallConfig(tools);
    if (!loaded) return;
    const ConfigRecord& config = *loaded;
    const std::string path = kind == LogKind::kWall ? WallLogPath(config) : IbbsLogPath(config);

    console.SetColour(10);
    if (IsAbsent(path)) {
        console.PrintLine("Log Does Not Exist");
        ReturnPause(console);
        return;
    }
    TextLineReader log(path);
    const bool reached_end = ShowPages(console, log);
    log.Close();
    if (!reached_end) return;

    console.SetColour(14);
    console.PrintLine("Delete Log (Y/n)");
    // Enter counts as yes here, so only N keeps the log.
    if (WaitForChoice(console, "YN\r") == 'N') return;
    DeleteFile(path);
    console.SetColour(11);
    console.PrintLine("Log File Deleted");
    ReturnPause(console);
}

}  // namespace mx::setup
