/*
 * Runs terminal output through a three-state machine and keeps the picture in a fixed grid. Feed
 * hands each byte to the escape, sequence or plain-character handler, and a finished sequence goes
 * to Control, which moves the cursor, erases or passes colour codes to Colours. The handlers share
 * the cursor, the pending wrap and the pen, and all of these last between calls, so a file may
 * arrive in pieces cut anywhere. Rows and columns count from 1 and become array indexes only where
 * cells_ is touched.
 */
#include "web/cell_screen.hpp"

#include <algorithm>
#include <utility>

#include "common/colours.hpp"

namespace mx::web {

namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr int kMostParameters = 16;
constexpr int kLargestNumber = 9999;

// The numbers of a control sequence; an empty one reads as 0, which every use takes as
// its default.
struct Parameters {
    std::array<int, kMostParameters> values{};
    int count = 0;
    // A number given as 0 and one left out both yield the fallback: "5" and "5;0" after ESC[ with
    // a final H both mean row 5, column 1.
    int At(int i, int fallback) const { return i < count && values[i] != 0 ? values[i] : fallback; }
};

// The count starts at 1 because even empty text holds one (empty) parameter. Colours relies on
// that to take a bare "m" as code 0, the reset. "1;;31" gives 1, 0, 31.
Parameters Parse(std::string_view text) {
    Parameters p;
    p.count = 1;
    for (char c : text) {
        if (c == ';') {
            // Stops at the sixteenth number; counting further would index past the end of values.
            if (p.count == kMostParameters) break;
            ++p.count;
        } else if (c >= '0' && c <= '9') {
            int& v = p.values[p.count - 1];
            // The largest step is 9999 * 10 + 9 = 99999, so capping after each digit keeps any run
            // of digits from overflowing an int, and leaves room for Control to add the result to
            // a row or column before clamping.
            v = std::min(v * 10 + (c - '0'), kLargestNumber);
        }
    }
    return p;
}

}  // namespace

int CellScreen::Foreground() const {
    // Bold and bright lead to the same upper eight colours, so 8 is added once even when both are
    // set: the default 7 becomes 15. Keeping them as flags lets code 22 end bold without touching
    // the colour.
    return foreground_ + (bold_ || bright_ ? 8 : 0);
}

CellScreen::Cell CellScreen::Blank() const {
    return Cell{' ', Foreground(), background_};
}

void CellScreen::Feed(std::string_view bytes) {
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (state_ == State::kEscape) {
            AfterEscape(b);
        } else if (state_ != State::kControl || !InSequence(b)) {
            // Also reached from inside a sequence when InSequence refuses the byte, which is how a
            // carriage return among the parameters still moves the cursor.
            Character(b);
        }
    }
}

// Any byte but an intermediate ends the escape, known or not, and is swallowed with it. In ESC ( B
// the '(' keeps the state and the B ends it, so neither is printed.
void CellScreen::AfterEscape(unsigned char b) {
    if (b >= 0x20 && b <= 0x2f) return;  // an intermediate byte: the sequence goes on
    state_ = State::kText;
    if (b == '[') {
        state_ = State::kControl;
        sequence_size_ = 0;
        sequence_overflow_ = false;
    }
    if (b == '7') saved_row_ = row_, saved_column_ = column_;
    if (b == '8') row_ = saved_row_, column_ = saved_column_, pending_wrap_ = false;
    // A full reset: the cells, both cursors, the pen and the parser state all return to their
    // initial values.
    if (b == 'c') *this = CellScreen{};
}

bool CellScreen::InSequence(unsigned char b) {
    if (b >= 0x40 && b <= 0x7e) {
        state_ = State::kText;
        // An overlong sequence is still followed to its final byte, so its tail is not printed as
        // text, but it is not carried out on a cut parameter list.
        if (!sequence_overflow_) {
            Control(static_cast<char>(b), std::string_view(sequence_.data(), sequence_size_));
        }
        return true;
    }
    if (b >= 0x20 && b <= 0x3f) {
        if (sequence_size_ < sequence_.size()) {
            sequence_[sequence_size_++] = static_cast<char>(b);
        } else {
            sequence_overflow_ = true;  // too long to mean anything: dropped
        }
        return true;
    }
    if (b == 0x18 || b == 0x1a) {  // CAN and SUB cancel the sequence
        state_ = State::kText;
        return true;
    }
    if (b >= 0x80) {  // a character ends the sequence unread and is shown
        state_ = State::kText;
        return false;
    }
    // A control character inside a sequence acts at once (ESC starts anew); DEL is
    // passed over.
    return b == 0x7f;
}

void CellScreen::Character(unsigned char b) {
    switch (b) {
        case kEsc:
            state_ = State::kEscape;
            break;
        case '\r':
            column_ = 1;
            pending_wrap_ = false;
            break;
        case '\n':
        case '\v':
        case '\f':
            LineFeed();
            break;
        case '\b':
            // A pending wrap counts as standing just past column 80, so the backspace uses it up
            // and the cursor stays on 80.
            if (column_ > 1 && !pending_wrap_) --column_;
            pending_wrap_ = false;
            break;
        case '\t':
            // Tab stops are at columns 1, 9, 17 and so on: column 1 goes to 9, column 9 to 17, and
            // column 73 would reach 81 and is held at 80.
            column_ = std::min(kColumns, ((column_ - 1) / 8 + 1) * 8 + 1);
            pending_wrap_ = false;
            break;
        default:
            if (b >= 0x20 && b != 0x7f) Print(b);  // other controls show nothing
    }
}

// The wrap is put off: a character in column 80 leaves the cursor there, and only the next printed
// one starts a new row. A full row followed by CR and LF therefore advances one row, not two, and
// filling the bottom right cell does not scroll the screen.
void CellScreen::Print(unsigned char byte) {
    if (pending_wrap_) {
        pending_wrap_ = false;
        column_ = 1;
        LineFeed();
    }
    Cell cell{byte, Foreground(), background_};
    if (reverse_) std::swap(cell.foreground, cell.background);
    cells_[row_ - 1][column_ - 1] = cell;
    if (column_ == kColumns) {
        pending_wrap_ = true;
    } else {
        ++column_;
    }
}

// Keeps the column, so only a carriage return brings the cursor back to the left edge. On row 25
// the picture scrolls instead: the top row is lost and the new one takes the pen's background.
void CellScreen::LineFeed() {
    pending_wrap_ = false;
    if (row_ < kRows) {
        ++row_;
        return;
    }
    // The ranges overlap, which is sound here because each row lands one place before the row it
    // is read from.
    std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
    cells_.back().fill(Blank());
}

// Clears a run in reading order, both ends included, not a rectangle: from row 2, column 70 to row
// 4, column 5 it blanks 70 to 80 of row 2, all of row 3 and 1 to 5 of row 4.
void CellScreen::Erase(int from_row, int from_column, int to_row, int to_column) {
    const Cell blank = Blank();
    for (int r = from_row; r <= to_row; ++r) {
        const int first = r == from_row ? from_column : 1;
        const int last = r == to_row ? to_column : kColumns;
        for (int c = first; c <= last; ++c) cells_[r - 1][c - 1] = blank;
    }
}

void CellScreen::Control(char final, std::string_view parameters) {
    // Private modes (a leading '?', '<', '=' or '>') and intermediates change nothing drawn.
    if (!parameters.empty() && parameters.front() >= 0x3c) return;
    if (parameters.find_first_of(" !\"#$%&'()*+,-./") != std::string_view::npos) return;
    // Leaves before the wrap is cleared at the end, so a colour change after column 80 does not
    // stop the next character from wrapping.
    if (final == 'm') return Colours(parameters);
    const Parameters p = Parse(parameters);
    const int n = p.At(0, 1);
    auto clamp_row = [](int r) { return std::clamp(r, 1, kRows); };
    auto clamp_column = [](int c) { return std::clamp(c, 1, kColumns); };
    switch (final) {
        case 'A':
            row_ = clamp_row(row_ - n);
            break;
        case 'B':
        case 'e':
            row_ = clamp_row(row_ + n);
            break;
        case 'C':
        case 'a':
            column_ = clamp_column(column_ + n);
            break;
        case 'D':
            column_ = clamp_column(column_ - n);
            break;
        case 'E':
            row_ = clamp_row(row_ + n), column_ = 1;
            break;
        case 'F':
            row_ = clamp_row(row_ - n), column_ = 1;
            break;
        case 'G':
        case '`':
            column_ = clamp_column(n);
            break;
        case 'd':
            row_ = clamp_row(n);
            break;
        case 'H':
        case 'f':
            row_ = clamp_row(p.At(0, 1)), column_ = clamp_column(p.At(1, 1));
            break;
        case 'J': {
            const int how = p.At(0, 0);
            if (how == 0) Erase(row_, column_, kRows, kColumns);
            if (how == 1) Erase(1, 1, row_, column_);
            if (how == 2 || how == 3) Erase(1, 1, kRows, kColumns);
            break;
        }
        case 'K': {
            const int how = p.At(0, 0);
            if (how == 0) Erase(row_, column_, row_, kColumns);
            if (how == 1) Erase(row_, 1, row_, column_);
            if (how == 2) Erase(row_, 1, row_, kColumns);
            break;
        }
        case 'X':
            // The last column is included, hence the - 1. From column 78 a count of 10 gives 87,
            // clamped to 80, so the next row is not touched.
            Erase(row_, column_, row_, clamp_column(column_ + n - 1));
            break;
        case 's':
            saved_row_ = row_, saved_column_ = column_;
            break;
        case 'u':
            row_ = saved_row_, column_ = saved_column_;
            break;
        default:
            return;  // not a move: the wrap stays pending
    }
    // After a move or an erase the cursor really stands where row_ and column_ say, so the next
    // character overwrites column 80 instead of wrapping.
    pending_wrap_ = false;
}

void CellScreen::Colours(std::string_view parameters) {
    const Parameters p = Parse(parameters);
    for (int i = 0; i < p.count; ++i) {
        // Read straight from values, not through At, because 0 is a code of its own here. Codes
        // apply from left to right, so "0;1" resets and then sets bold, while "1;0" ends with a
        // plain pen.
        const int code = p.values[i];
        if (code == 0) {
            foreground_ = 7, background_ = 0;
            bold_ = bright_ = reverse_ = false;
        } else if (code == 1) {
            bold_ = true;
        } else if (code == 22) {
            bold_ = false;
        } else if (code == 7) {
            reverse_ = true;
        } else if (code == 27) {
            reverse_ = false;
        } else if (code >= 30 && code <= 37) {
            foreground_ = AnsiColour(code - 30), bright_ = false;
        } else if (code == 39) {
            foreground_ = 7, bright_ = false;
        } else if (code >= 90 && code <= 97) {
            foreground_ = AnsiColour(code - 90), bright_ = true;
        } else if (code >= 40 && code <= 47) {
            background_ = AnsiColour(code - 40);
        } else if (code == 49) {
            background_ = 0;
        } else if (code >= 100 && code <= 107) {
            background_ = AnsiColour(code - 100) + 8;
        } else if (code == 38 || code == 48) {
            // Going on would misread the colour's own numbers: in "38;5;31" the 5 and the 31 would
            // be taken as separate codes.
            return;  // 256-colour and true-colour forms have no PC colour: the rest is theirs
        }
        // 5 and 6 (blink) and 25 are shown steady; other codes change nothing shown.
    }
}

void CellScreen::Put(int row, int column, int foreground, int background, std::string_view text) {
    if (row < 1 || row > kRows) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = column + static_cast<int>(i);
        // Text left of the screen is skipped but still counted, so from column -1 the third
        // character lands in column 1.
        if (c < 1) continue;
        if (c > kColumns) break;
        cells_[row - 1][c - 1] = Cell{static_cast<unsigned char>(text[i]), foreground, background};
    }
}

}  // namespace mx::web
