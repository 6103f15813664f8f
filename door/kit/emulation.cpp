/*
 * Turns screen operations into the bytes for a plain, ANSI or AVATAR/0 terminal. A graphics mode
 * selects an emulation, and the emulation selects one of three shared encoders. They only return
 * strings and keep no state, so the caller sends the bytes and remembers the colours in force.
 */
#include "door/kit/emulation.hpp"

#include "common/colours.hpp"

namespace mx::kit {

namespace {

class PlainEncoder final : public Encoder {
  public:
    std::string ClearScreen() const override { return "\x0c"; }
    std::string Colour(int, int, int, int) const override { return {}; }
    std::string MoveCursor(int, int) const override { return {}; }
    // Blanks stand in for movement, so text already there is overwritten. A negative count would
    // become a huge string size.
    std::string CursorRight(int columns) const override { return std::string(columns, ' '); }
    std::string CursorBack(int columns) const override { return std::string(columns, '\b'); }
    std::string ResetColours() const override { return {}; }
};

class AnsiEncoder final : public Encoder {
  public:
    std::string ClearScreen() const override { return "\x1b[0m\x1b[2J\x1b[H"; }

    // Only what changed: bold on for a bright colour, the colour numbers that differ; a
    // bright colour going dark needs a full reset, since bold can only be cleared by one.
    std::string Colour(int fg, int bg, int previous_fg, int previous_bg) const override {
        const bool bright = fg >= 8;
        const std::string fg_code = std::to_string(30 + AnsiColour(fg));
        const std::string bg_code = std::to_string(40 + AnsiColour(bg));
        // A reset also drops the background, so both colours are sent again; unknown previous
        // colours take this path too.
        if (previous_fg < 0 || (previous_fg >= 8 && !bright))
            return "\x1b[0;" + std::string(bright ? "1;" : "") + fg_code + ";" + bg_code + "m";
        std::string parts;
        auto add = [&](const std::string& p) { parts += (parts.empty() ? "" : ";") + p; };
        // From 7 to 15 on the same background the low three bits match, so only "1" is sent. The
        // two pairs must differ: with no parts the result would be ESC[m, itself a reset.
        if (bright && previous_fg < 8) add("1");
        if ((fg & 7) != (previous_fg & 7)) add(fg_code);
        if (bg != previous_bg) add(bg_code);
        return "\x1b[" + parts + "m";
    }
    std::string MoveCursor(int row, int column) const override {
        return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    }
    std::string CursorRight(int columns) const override {
        // Needs a count of at least 1, as terminals commonly take 0 as 1.
        return "\x1b[" + std::to_string(columns) + "C";
    }
    std::string CursorBack(int columns) const override {
        return "\x1b[" + std::to_string(columns) + "D";
    }
    std::string ResetColours() const override { return "\x1b[0m"; }
};

// AVATAR/0: ^L clears, ^V^A attr sets the colours, ^V^H row column places the cursor,
// ^V^F moves it one column right.
class AvatarEncoder final : public Encoder {
  public:
    std::string ClearScreen() const override { return "\x0c"; }
    std::string Colour(int fg, int bg, int, int) const override {
        // One byte holds the whole attribute, so the previous colours don't matter: 14 on 1 gives
        // 14 | 16 = 30.
        return std::string("\x16\x01") + static_cast<char>(fg | bg << 4);
    }
    std::string MoveCursor(int row, int column) const override {
        // Row and column go as single raw bytes, not digits, hence the limit of 255.
        return std::string("\x16\x08") + static_cast<char>(row) + static_cast<char>(column);
    }
    std::string CursorRight(int columns) const override {
        std::string out;
        for (int i = 0; i < columns; ++i) out += "\x16\x06";
        return out;
    }
    std::string CursorBack(int columns) const override { return std::string(columns, '\b'); }
    std::string ResetColours() const override { return "\x16\x01\x07"; }
};

}  // namespace

Emulation EmulationOf(int graphics_mode) {
    if (graphics_mode <= 0) return Emulation::kPlain;
    return graphics_mode == 1 ? Emulation::kAnsi : Emulation::kAvatar;
}

const Encoder& EncoderFor(Emulation emulation) {
    // Built on first use and kept until the program exits, so a Kit can hold the returned
    // reference.
    static const PlainEncoder plain;
    static const AnsiEncoder ansi;
    static const AvatarEncoder avatar;
    switch (emulation) {
        case Emulation::kAnsi:
            return ansi;
        case Emulation::kAvatar:
            return avatar;
        case Emulation::kPlain:
            break;
    }
    return plain;
}

}  // namespace mx::kit
