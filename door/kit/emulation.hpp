// The caller's terminal emulation and the bytes each one sends for the screen
// operations: the kit asks the encoder instead of testing the graphics mode.
#pragma once

#include <string>

namespace mx::kit {

enum class Emulation { kPlain, kAnsi, kAvatar };

// The emulation of a drop file's graphics mode: 0 plain text, 1 ANSI, 2 or more AVATAR/0.
Emulation EmulationOf(int graphics_mode);

class Encoder {
  public:
    virtual ~Encoder() = default;
    // Screen cleared, cursor at row 1, column 1 (ANSI: attributes reset first).
    virtual std::string ClearScreen() const = 0;
    // Foreground 0-15 and background 0-7, after the colours in force (previous_foreground
    // below 0: not known, as after a clear screen).
    virtual std::string Colour(int foreground, int background, int previous_foreground,
                               int previous_background) const = 0;
    // Row and column from 1 (up to 255).
    virtual std::string MoveCursor(int row, int column) const = 0;
    // The cursor moved right, or blanks where it cannot move.
    virtual std::string CursorRight(int columns) const = 0;
    // The cursor moved back over what was just sent on this row.
    virtual std::string CursorBack(int columns) const = 0;
    // The colours back to the terminal's light grey on black (leaving the door).
    virtual std::string ResetColours() const = 0;
};

const Encoder& EncoderFor(Emulation emulation);

}  // namespace mx::kit
