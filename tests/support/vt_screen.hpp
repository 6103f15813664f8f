// A terminal emulator screen (libvterm) for screen tests: feed it the bytes a program
// sends and read back text and colours at a row and column (both from 1).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace mx::test {

class VtScreen {
  public:
    explicit VtScreen(int rows = 25, int columns = 80);
    ~VtScreen();
    VtScreen(const VtScreen&) = delete;
    VtScreen& operator=(const VtScreen&) = delete;

    // Feeds raw bytes (CP437 with ANSI sequences; bytes above 127 are taken as single
    // characters, not as UTF-8).
    void Feed(std::string_view bytes);
    // Feeds AVATAR/0 sequences, translated to ANSI first.
    void FeedAvatar(std::string_view bytes);
    // Feeds bytes as a UTF-8 terminal takes them: a character of several bytes is one cell.
    void FeedUtf8(std::string_view bytes);
    // What the terminal answered to the requests it was fed (cursor-position reports),
    // taken.
    std::string TakeAnswers();

    // The text of a row, trailing blanks removed.
    std::string Row(int row) const;
    // length characters from row, column.
    std::string Text(int row, int column, int length) const;
    // PC colour numbers 0-15 of the cell (bold/bright folded into the foreground).
    int Foreground(int row, int column) const;
    int Background(int row, int column) const;
    // The character of the cell as Unicode: a CP437 byte fed with Feed reads back as the
    // character a PC screen shows for it, so a CP437 and a UTF-8 screen compare cell by cell.
    char32_t CodePoint(int row, int column) const;
    int CursorRow() const;
    int CursorColumn() const;
    // The whole screen as 25 lines of text, for failure messages.
    std::string Dump() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mx::test
