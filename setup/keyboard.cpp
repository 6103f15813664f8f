#include "setup/keyboard.hpp"

#include <vector>

#include "common/text.hpp"

namespace mx::setup {

namespace {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
// Longer than any field, and the most a DOS line input takes.
constexpr std::size_t kLongestLine = 255;

struct Place {
    int row;
    int column;
};

// Where the character at index (from 0) after the "? " stands, rows wrapping at 80.
Place PlaceOf(int row, int column, std::size_t index) {
    long offset = static_cast<long>(column - 1) + 2 + static_cast<long>(index);
    int r = row + static_cast<int>(offset / kScreenColumns);
    return {r > kScreenRows ? kScreenRows : r, static_cast<int>(offset % kScreenColumns) + 1};
}

}  // namespace

int ReadKeyOrClose(Console& console) {
    console.Flush();
    int key = console.ReadKey();
    if (key == key::kEndOfInput) throw KeyboardClosed();
    return key;
}

std::string ReadLine(Console& console, int row, int column) {
    console.MoveCursor(row, column);
    console.Print("? ");
    std::string typed;
    for (;;) {
        int key = ReadKeyOrClose(console);
        if (key == key::kEnter) break;
        if (key == key::kBackspace || key == 127) {
            if (typed.empty()) continue;
            typed.pop_back();
            Place p = PlaceOf(row, column, typed.size());
            console.MoveCursor(p.row, p.column);
            console.Print(" ");
            console.MoveCursor(p.row, p.column);
            continue;
        }
        // Cursor and function keys, and control characters, type nothing.
        if (key < 32 || key > 255 || typed.size() >= kLongestLine) continue;
        Place p = PlaceOf(row, column, typed.size());
        console.MoveCursor(p.row, p.column);
        typed += static_cast<char>(key);
        console.Print(std::string(1, static_cast<char>(key)));
    }
    return Trim(typed);
}

}  // namespace mx::setup
