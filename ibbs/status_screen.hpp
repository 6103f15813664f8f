// The run's local status screen: title, version line, the green box with its labels,
// and the values the jobs fill in. On a terminal every value is drawn where it belongs
// at once; when the output is a file or a pipe (an event's log) the screen is kept in
// memory and printed once, as plain lines, when the run ends.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.hpp"

namespace mx::ibbs {

// The processor's own version (MXL_IBBS_VERSION, set in its build), older than the
// system's: the title, the version line, --version and the netmail's TID line say it.
inline constexpr std::string_view kVersionLine = "MXL-IBBS Version " MXL_IBBS_VERSION;
inline constexpr std::string_view kTitleLine =
    "MXL-IBBS Version " MXL_IBBS_VERSION " - Muralix Inter-BBS Processor";

// Where the jobs put their values (row, column); every value is yellow on black.
struct Place {
    int row;
    int column;
};
inline constexpr Place kMuralixCount{13, 13};  // export records, or records added
inline constexpr Place kWallCount{13, 14};     // wall records (co-ordinator inbound)
inline constexpr Place kNewCount{15, 13};      // packet or export records
inline constexpr Place kDupesCount{17, 13};    // duplicates so far
inline constexpr Place kDestination{13, 59};   // the node a message goes to

class StatusScreen {
  public:
    explicit StatusScreen(Console& console);

    // Title, version line, box and labels; the colour is left at 7 on 0.
    void Draw();
    // The job's mode title on row 9, bright white on black.
    void Mode(std::string_view title, int column);
    // A value, yellow on black, shown now.
    void Show(Place place, std::string_view text);
    // A value that changes with every record: on a terminal drawn at most ten times a
    // second; the last one is drawn by Settle.
    void Progress(Place place, std::string_view text);
    // Draws what Progress held back; on plain output prints the whole screen.
    void Settle();

  private:
    struct Cell {
        char byte = ' ';
        int colour = 7;
    };
    void Put(int row, int column, int colour, std::string_view text);
    void DrawNow(int row, int column, int colour, std::string_view text);

    Console& console_;
    bool terminal_;
    std::array<std::array<Cell, 80>, 25> cells_{};
    int last_row_ = 0;  // the last row anything was put on
    struct Pending {
        Place place;
        std::string text;
    };
    std::vector<Pending> pending_;
    std::chrono::steady_clock::time_point last_progress_{};
    bool printed_ = false;
};

}  // namespace mx::ibbs
