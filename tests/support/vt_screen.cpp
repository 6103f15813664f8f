// libvterm behind VtScreen. libvterm's 8-bit mode reads 0x80-0x9F as C1 controls (0x9B
// is CSI) and drops the rest of the high half, so every byte above 127 is fed as one
// private-use code point (U+E000 + byte) in UTF-8 mode and turned back into the byte
// when read: a CP437 byte is always one cell and reads back as itself.
#include "tests/support/vt_screen.hpp"

#include <vterm.h>

#include <stdexcept>

#include "common/colours.hpp"
#include "common/cp437.hpp"

namespace mx::test {

namespace {

// Bytes 0x80-0xFF land on U+E080-U+E0FF, a range CellByte and CodePoint recognise when they turn a
// cell back into its byte.
constexpr uint32_t kHighBase = 0xE000;

// ANSI colour index 0-7 -> PC colour number 0-7: the PC-to-ANSI swap is its own inverse.
constexpr int PcColour(int ansi_index) {
    return AnsiColour(ansi_index);
}

// Writes the three-byte UTF-8 form only, which is right for U+0800 to U+FFFF and so for every code
// point Feed passes in. Byte 0xB0 becomes U+E0B0 and goes out as EE 82 B0.
void AppendUtf8(std::string& out, uint32_t cp) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

// Turns a PC attribute byte (blink in bit 7, background in bits 4-6, foreground in bits 0-3) into
// one SGR sequence. It starts with a reset so that no bold or blink is left from before: 0x97
// gives 0;5;37;44, blinking light grey on blue.
std::string AttrToAnsi(unsigned attr) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    std::string s = "\x1b[0;";
    if (fg >= 8) s += "1;";
    if (attr & 0x80) s += "5;";
    s += std::to_string(30 + AnsiColour(fg)) + ";" + std::to_string(40 + AnsiColour(bg)) + "m";
    return s;
}

}  // namespace

struct VtScreen::Impl {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int rows = 0;
    int columns = 0;
    std::string avatar_pending;  // an AVATAR sequence split across two feeds
    std::string answers;         // what the terminal sent back

    // libvterm hands back the pointer registered with the callback, here the Impl. Its address
    // holds for the screen's whole life because VtScreen cannot be copied.
    static void Answer(const char* bytes, size_t length, void* self) {
        static_cast<Impl*>(self)->answers.append(bytes, length);
    }

    VTermScreenCell Cell(int row, int column) const {
        // Callers count from 1 and libvterm from 0. A position off the screen throws, so a wrong
        // coordinate in a test does not read as a blank.
        if (row < 1 || row > rows || column < 1 || column > columns)
            throw std::out_of_range("VtScreen: cell " + std::to_string(row) + "," +
                                    std::to_string(column) + " is off the screen");
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }

    static char CellByte(const VTermScreenCell& cell) {
        const uint32_t c = cell.chars[0];
        // A cell nothing was written to has no character and reads as a blank.
        if (c == 0) return ' ';
        if (c >= kHighBase + 0x80 && c <= kHighBase + 0xFF) return static_cast<char>(c - kHighBase);
        if (c < 0x80) return static_cast<char>(c);
        // Other characters, which FeedUtf8 can put on the screen, have no byte here; CodePoint
        // gives them in full.
        return '?';
    }
};

VtScreen::VtScreen(int rows, int columns) : impl_(std::make_unique<Impl>()) {
    impl_->rows = rows;
    impl_->columns = columns;
    impl_->vt = vterm_new(rows, columns);
    // Feed encodes high bytes as UTF-8, so the terminal must decode them that way.
    vterm_set_utf8(impl_->vt, 1);
    vterm_output_set_callback(impl_->vt, &Impl::Answer, impl_.get());
    impl_->screen = vterm_obtain_screen(impl_->vt);
    vterm_screen_reset(impl_->screen, 1);
}

VtScreen::~VtScreen() {
    vterm_free(impl_->vt);
}

void VtScreen::Feed(std::string_view bytes) {
    std::string wide;
    wide.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            wide += ch;
        else
            AppendUtf8(wide, kHighBase + b);
    }
    vterm_input_write(impl_->vt, wide.data(), wide.size());
}

void VtScreen::FeedUtf8(std::string_view bytes) {
    vterm_input_write(impl_->vt, bytes.data(), bytes.size());
}

std::string VtScreen::TakeAnswers() {
    std::string out;
    // The swap leaves the store empty, so the next call returns only newer answers.
    out.swap(impl_->answers);
    return out;
}

char32_t VtScreen::CodePoint(int row, int column) const {
    const uint32_t c = impl_->Cell(row, column).chars[0];
    if (c == 0) return U' ';
    if (c >= kHighBase + 0x80 && c <= kHighBase + 0xFF)
        return mx::Cp437CodePoint(static_cast<unsigned char>(c - kHighBase));
    return c;
}

void VtScreen::FeedAvatar(std::string_view bytes) {
    // A sequence cut off at the end of the last feed is put back in front, so it is parsed again
    // from its first byte.
    std::string in = impl_->avatar_pending + std::string(bytes);
    impl_->avatar_pending.clear();
    std::string out;
    size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b == 0x0C) {  // clear screen; the attribute goes back to cyan on black
            out += "\x1b[0;36;40m\x1b[2J\x1b[H";
            ++i;
        } else if (b == 0x19) {  // ^Y char count: repeat
            // Too few bytes for a whole sequence: the loop ends with i still on its first byte,
            // and the rest is kept for the next feed. The other length checks below work alike.
            if (i + 2 >= in.size()) break;
            // The character comes first and the count second: 0x19 'x' 0x05 gives five x's, and a
            // count of 0 gives nothing.
            out.append(static_cast<unsigned char>(in[i + 2]), in[i + 1]);
            i += 3;
        } else if (b == 0x16) {
            if (i + 1 >= in.size()) break;
            const auto cmd = static_cast<unsigned char>(in[i + 1]);
            if (cmd == 0x01) {  // ^V^A attr
                if (i + 2 >= in.size()) break;
                out += AttrToAnsi(static_cast<unsigned char>(in[i + 2]));
                i += 3;
            } else if (cmd == 0x08) {  // ^V^H row column
                if (i + 3 >= in.size()) break;
                // Both sides count from 1, so the numbers go over unchanged: row 5, column 10
                // becomes ESC[5;10H.
                out += "\x1b[" + std::to_string(static_cast<unsigned char>(in[i + 2])) + ";" +
                       std::to_string(static_cast<unsigned char>(in[i + 3])) + "H";
                i += 4;
            } else {
                // Indexed by the command byte: 2 blink, 3 to 6 cursor up, down, left and right, 7
                // clear to the end of the line. Other commands that get here are dropped with
                // their ^V.
                static const char* const kSimple[] = {nullptr,  nullptr,  "\x1b[5m", "\x1b[A",
                                                      "\x1b[B", "\x1b[D", "\x1b[C",  "\x1b[K"};
                if (cmd < 8 && kSimple[cmd]) out += kSimple[cmd];
                i += 2;
            }
        } else {
            out += in[i];
            ++i;
        }
    }
    impl_->avatar_pending = in.substr(i);
    Feed(out);
}

std::string VtScreen::Row(int row) const {
    std::string s = Text(row, 1, impl_->columns);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string VtScreen::Text(int row, int column, int length) const {
    std::string s;
    // Stops at the right edge, so a longer request gives a shorter string; a bad row or starting
    // column throws in Cell when a character is read.
    for (int c = column; c < column + length && c <= impl_->columns; ++c)
        s += Impl::CellByte(impl_->Cell(row, c));
    return s;
}

int VtScreen::Foreground(int row, int column) const {
    const VTermScreenCell cell = impl_->Cell(row, column);
    // Default and direct RGB colours have no palette index, so they count as light grey, or white
    // when bold.
    if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_INDEXED(&cell.fg))
        return cell.attrs.bold ? 15 : 7;
    const int idx = cell.fg.indexed.idx;
    // ANSI yellow is index 3 and PC brown is 6; with bold, 6 + 8 gives 14, yellow on a PC.
    if (idx < 8) return PcColour(idx) + (cell.attrs.bold ? 8 : 0);
    if (idx < 16) return PcColour(idx - 8) + 8;
    return idx;
}

int VtScreen::Background(int row, int column) const {
    const VTermScreenCell cell = impl_->Cell(row, column);
    if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || !VTERM_COLOR_IS_INDEXED(&cell.bg)) return 0;
    const int idx = cell.bg.indexed.idx;
    if (idx < 8) return PcColour(idx);
    // Indexes 8-15 are the bright colours, with the same swap in their lower three bits; from 16
    // up the palette index is returned as it is.
    if (idx < 16) return PcColour(idx - 8) + 8;
    return idx;
}

int VtScreen::CursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
    return pos.row + 1;
}

int VtScreen::CursorColumn() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
    return pos.col + 1;
}

std::string VtScreen::Dump() const {
    std::string s;
    for (int r = 1; r <= impl_->rows; ++r) s += Row(r) + "\n";
    return s;
}

}  // namespace mx::test
