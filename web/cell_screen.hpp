// An 80 by 25 screen of character cells as the door's caller's terminal leaves it after a
// screen file's bytes: CP437 characters, the 16 PC colours, cursor moves, erasing and the
// wrap at the right edge. Blinking is shown steady. Nothing a file holds can make it grow.
#pragma once

#include <array>
#include <string_view>

namespace mx::web {

class CellScreen {
  public:
    static constexpr int kRows = 25, kColumns = 80;

    struct Cell {
        unsigned char byte = ' ';  // CP437
        int foreground = 7;        // 0 to 15
        int background = 0;        // 0 to 15 (8 to 15 only from the bright-background codes)
        bool operator==(const Cell&) const = default;
    };

    // Interprets bytes as an ANSI terminal does, going on from where the last call left off.
    void Feed(std::string_view bytes);
    // Writes text from row, column (from 1) in the colours, as a terminal does after a
    // cursor move and a colour change; what would pass column 80 is dropped.
    void Put(int row, int column, int foreground, int background, std::string_view text);

    const Cell& At(int row, int column) const { return cells_[row - 1][column - 1]; }

  private:
    void AfterEscape(unsigned char byte);
    // True when byte belonged to the control sequence being read.
    bool InSequence(unsigned char byte);
    void Character(unsigned char byte);
    void Print(unsigned char byte);
    void LineFeed();
    void Control(char final, std::string_view parameters);
    void Colours(std::string_view parameters);
    void Erase(int from_row, int from_column, int to_row, int to_column);
    Cell Blank() const;
    int Foreground() const;

    std::array<std::array<Cell, kColumns>, kRows> cells_{};
    int row_ = 1, column_ = 1;
    bool pending_wrap_ = false;  // the last column was written: the next character wraps
    int saved_row_ = 1, saved_column_ = 1;
    // The pen: ANSI colour numbers turned into PC ones as they arrive.
    int foreground_ = 7, background_ = 0;
    bool bold_ = false, bright_ = false, reverse_ = false;
    // A sequence cut between two calls.
    enum class State { kText, kEscape, kControl } state_ = State::kText;
    std::array<char, 32> sequence_{};
    std::size_t sequence_size_ = 0;
    bool sequence_overflow_ = false;
};

}  // namespace mx::web
