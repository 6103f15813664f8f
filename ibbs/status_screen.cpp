/*
 * Keeps an 80 by 25 grid of characters in step with what is drawn, so that one set of calls serves
 * both a terminal and plain output. Drawing goes through DrawNow, which records the text in the
 * grid and, on a terminal, also prints it at its place. Fast-changing values may wait in pending_
 * until Settle draws them; on plain output Settle prints the grid instead. Draw comes before the
 * mode title and the values, because its box sides blank rows 9 to 20.
 */
#include "ibbs/status_screen.hpp"

#include <algorithm>

#include "common/text.hpp"

namespace mx::ibbs {

namespace {

constexpr int kTitleColour = 10, kVersionColour = 12, kBoxColour = 2, kLabelColour = 11,
              kModeColour = 15, kValueColour = 14, kPlainColour = 7;

std::string Repeat(unsigned char byte, std::size_t count) {
    return std::string(count, static_cast<char>(byte));
}

// The title: 12 blanks, then a double-lined box 56 wide.
std::string TitleTop() {
    return std::string(12, ' ') + "\xC9" + Repeat(0xCD, 54) + "\xBB";
}
std::string TitleMiddle() {
    constexpr std::string_view kName = "MURALIX  INTER-BBS  PROCESSOR";
    // The name is 29 characters long, so 12 blanks go on its left and the remaining 13 on its
    // right; taking the right side from what is left keeps the width at 54 for an odd remainder.
    std::size_t left = (54 - kName.size()) / 2;
    return std::string(12, ' ') + "\xBA" + std::string(left, ' ') + std::string(kName) +
           std::string(54 - left - kName.size(), ' ') + "\xBA";
}
std::string TitleBottom() {
    return std::string(12, ' ') + "\xC8" + Repeat(0xCD, 54) + "\xBC";
}

}  // namespace

StatusScreen::StatusScreen(Console& console)
    : console_(console), terminal_(console.options().terminal) {}

void StatusScreen::Put(int row, int column, int colour, std::string_view text) {
    // Rows and columns count from 1 as on the terminal, while the grid counts from 0.
    if (row < 1 || row > 25) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int c = column + static_cast<int>(i);
        if (c < 1 || c > 80) break;
        cells_[row - 1][c - 1] = Cell{text[i], colour};
    }
    last_row_ = std::max(last_row_, row);
}

void StatusScreen::DrawNow(int row, int column, int colour, std::string_view text) {
    Put(row, column, colour, text);
    if (!terminal_) return;
    console_.MoveCursor(row, column);
    console_.SetColour(colour, 0);
    console_.Print(text);
}

void StatusScreen::Draw() {
    const std::string top = TitleTop(), middle = TitleMiddle(), bottom = TitleBottom();
    const std::string box_top = " \xDA" + Repeat(0xC4, 76) + "\xBF";
    const std::string box_side = " \xB3" + std::string(76, ' ') + "\xB3";
    const std::string box_bottom = " \xC0" + Repeat(0xC4, 76) + "\xD9";
    DrawNow(2, 1, kTitleColour, top);
    DrawNow(3, 1, kTitleColour, middle);
    DrawNow(4, 1, kTitleColour, bottom);
    // Centred on the 80 columns: a line of 20 characters would start at column 31 and end at 50.
    DrawNow(6, static_cast<int>(41 - kVersionLine.size() / 2), kVersionColour, kVersionLine);
    DrawNow(8, 1, kBoxColour, box_top);
    for (int row = 9; row <= 20; ++row) DrawNow(row, 1, kBoxColour, box_side);
    DrawNow(21, 1, kBoxColour, box_bottom);
    const ScreenText labels[] = {
        {11, 8, kTitleColour, "Records"},    {13, 5, kLabelColour, "Muralix: "},
        {15, 6, kLabelColour, "New   : "},   {17, 6, kLabelColour, "Dupes : "},
        {13, 50, kLabelColour, "To Node: "},
    };
    for (const ScreenText& label : labels) {
        DrawNow(label.row, label.column, label.colour, label.text);
    }
    if (terminal_) {
        console_.SetColour(kPlainColour, 0);
        console_.Flush();
    }
}

void StatusScreen::Mode(std::string_view title, int column) {
    DrawNow(9, column, kModeColour, title);
    if (terminal_) console_.Flush();
}

void StatusScreen::Show(Place place, std::string_view text) {
    // A held value for this place is older than the text now shown; left in the list, it would be
    // drawn over it by Settle.
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [&](const Pending& p) {
                                      return p.place.row == place.row &&
                                             p.place.column == place.column;
                                  }),
                   pending_.end());
    DrawNow(place.row, place.column, kValueColour, text);
    if (terminal_) console_.Flush();
}

void StatusScreen::Progress(Place place, std::string_view text) {
    // The grid takes every value, even one held back, so plain output ends with the latest.
    Put(place.row, place.column, kValueColour, text);
    if (!terminal_) return;
    auto now = std::chrono::steady_clock::now();
    // One timer serves all places: a count drawn at 0 ms makes another place's count at 5 ms wait.
    if (now - last_progress_ >= std::chrono::milliseconds(100)) {
        last_progress_ = now;
        Show(place, text);
        return;
    }
    for (Pending& p : pending_) {
        if (p.place.row == place.row && p.place.column == place.column) {
            p.text = std::string(text);
            return;
        }
    }
    pending_.push_back(Pending{place, std::string(text)});
}

void StatusScreen::Settle() {
    if (terminal_) {
        std::vector<Pending> pending;
        // Show erases from pending_, so the loop walks a list of its own.
        pending.swap(pending_);
        for (const Pending& p : pending) Show(p.place, p.text);
        return;
    }
    // Plain output is printed once; values put after that stay in the grid only.
    if (printed_) return;
    printed_ = true;
    for (int row = 1; row <= last_row_; ++row) {
        std::string line;
        for (const Cell& cell : cells_[row - 1]) line += cell.byte;
        console_.PrintLine(TrimRight(line));
    }
}

}  // namespace mx::ibbs
