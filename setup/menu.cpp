/*
 * Draws the main menu from one table of items, waits for a key in that table and runs the tool
 * that belongs to it. The table feeds both the drawing and the key check, while the switch in
 * RunMainMenu picks the tool, so a new item needs an entry in both. Tools run inside RunGuarded,
 * which reports an ordinary failure and lets the loop draw the menu again. KeyboardClosed passes
 * through to the caller, and Q is the one normal way out.
 */
#include "setup/menu.hpp"

#include <array>

#include "common/text.hpp"
#include "setup/keyboard.hpp"

namespace mx::setup {

namespace {

struct MenuItem {
    char key;
    int key_colour;
    std::string_view text;
    int text_colour;
};

// Keys are capitals because RunMainMenu raises what is typed before looking it up; a small letter
// here could not be matched.
constexpr std::array<MenuItem, 8> kItems{{
    {'C', 11, " Configure MURALIX", 10},
    {'U', 11, " User Editor", 10},
    {'N', 11, " Nodelist Compiler", 10},
    {'W', 14, " View MURALIX.LOG file", 10},
    {'I', 14, " View MXL-IBBS.LOG file", 10},
    {'V', 14, " View/Delete MURALIX Quotes file", 10},
    {'R', 14, " RESET all MURALIX files", 12},
    {'Q', 15, " Quit Setup", 10},
}};

// Eight items from row 3 fill rows 3 to 10, which leaves row 11 empty above the option line; a
// tenth item would land on row 12 and be overwritten.
constexpr int kFirstItemRow = 3;
constexpr int kOptionRow = 12;

void DrawMenu(Console& console) {
    console.ClearScreen();
    console.SetColour(7);
    console.PrintLine("MURALIX Setup Utility v" + std::string(kVersion));
    console.PrintLine();
    int row = kFirstItemRow;
    for (const MenuItem& item : kItems) {
        DrawLetteredLine(console, row++, item.key, item.key_colour, item.text, item.text_colour);
    }
    console.SetColour(10);
    console.MoveCursor(kOptionRow, 1);
    console.Print(std::string(40, ' '));
    console.MoveCursor(kOptionRow, 1);
    console.Print("Option:");
    console.SetColour(15);
    // "Option:" fills columns 1 to 7, so the cursor waits right after it.
    console.MoveCursor(kOptionRow, 8);
}

bool IsMenuKey(int key) {
    for (const MenuItem& item : kItems) {
        if (item.key == key) return true;
    }
    return false;
}

// Runs one tool; a failure is shown with its file and reason, and the menu goes on.
template <typename Tool>
void RunGuarded(ToolContext& tools, Tool tool) {
    try {
        tool();
    } catch (const KeyboardClosed&) {
        // Passed on, not reported: ReportFailure ends by waiting for a key, and a closed keyboard
        // has none to give.
        throw;
    } catch (const std::exception& failure) {
        // If the keyboard closes during this pause, the KeyboardClosed thrown here leaves the
        // function, since handlers of the same try do not catch it.
        ReportFailure(tools.console, failure);
    }
}

}  // namespace

void DrawLetteredLine(Console& console, int row, char letter, int letter_colour,
                      std::string_view text, int text_colour) {
    console.MoveCursor(row, 1);
    console.SetColour(2);
    console.Print("(");
    console.SetColour(letter_colour);
    console.Print(std::string_view(&letter, 1));
    console.SetColour(2);
    console.Print(")");
    console.SetColour(text_colour);
    console.Print(text);
}

void RunMainMenu(ToolContext& tools) {
    Console& console = tools.console;
    for (;;) {
        // Drawn anew each round, since the tool that just ran has used the screen.
        DrawMenu(console);
        int key = UpperLetter(ReadKeyOrClose(console));
        while (!IsMenuKey(key)) key = UpperLetter(ReadKeyOrClose(console));
        // No default is needed: the loop above lets through only keys in kItems, and each has its
        // case.
        switch (key) {
            case 'C':
                RunGuarded(tools, [&] { RunConfigEditor(tools); });
                break;
            case 'U':
                RunGuarded(tools, [&] { RunUserManager(tools); });
                break;
            case 'N':
                RunGuarded(tools, [&] { RunNodelistCompiler(tools); });
                break;
            case 'W':
                RunGuarded(tools, [&] { RunLogViewer(tools, LogKind::kWall); });
                break;
            case 'I':
                RunGuarded(tools, [&] { RunLogViewer(tools, LogKind::kIbbs); });
                break;
            case 'V':
                RunGuarded(tools, [&] { RunQuotesManager(tools); });
                break;
            case 'R':
                RunGuarded(tools, [&] { RunReset(tools); });
                break;
            case 'Q':
                console.ClearScreen();
                console.SetColour(7);
                console.Flush();
                // A return, because a break would leave only the switch and draw the menu again.
                return;
        }
    }
}

}  // namespace mx::setup
