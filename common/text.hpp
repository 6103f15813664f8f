// Text and number rules shared by every program: fixed-width fields, trimming,
// ASCII-only upper case, name comparison, and the decimal reading/writing rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mx {

// Trailing blanks (32) removed; nothing else is touched.
std::string TrimRight(std::string_view text);
// Leading and trailing blanks removed.
std::string Trim(std::string_view text);
// Only the letters a to z change case; every other byte stays as it is.
std::string Upper(std::string_view text);
// The same rule for one character or key code (codes beyond a byte stay as they are).
constexpr int UpperLetter(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
// The form names are compared in: cut to width (a name field holds no more), trailing
// blanks removed, upper case.
std::string NameKey(std::string_view name, std::size_t width = std::string_view::npos);
// Names are equal when their keys are.
bool SameName(std::string_view a, std::string_view b);
// NameKey(name) == key, without building the key: for testing many stored fields.
bool HasNameKey(std::string_view name, std::string_view key);
// Pads with blanks to width, or cuts to width.
std::string FixedField(std::string_view text, std::size_t width);

// Text that came from a file or another board, made safe to show: control characters
// (below 32, and 127) become '?', so a stored ESC never starts an escape sequence, and
// 255 (a blank in CP437, the telnet IAC on a line) becomes a blank.
std::string Printable(std::string_view text);
// A name taken from outside (a drop file, a packet) with its control characters
// (below 32, and 127) removed, so it stays one name on one line of a list.
std::string WithoutControls(std::string_view text);

// Reads a decimal number: leading blanks ignored, an optional sign, digits with an
// optional decimal point; reading stops at the first character that cannot continue
// the number; no digits give 0. Returns the exact value read.
double ReadDecimal(std::string_view text);
// ReadDecimal rounded to the nearest whole number, halves to the even neighbour.
// Values beyond the 16-bit signed range are clamped to -32768 or 32767.
std::int16_t ReadNumber(std::string_view text);
// True when ReadDecimal(text) lies within the 16-bit signed range once rounded.
bool NumberFits16(std::string_view text);

// A number shown alone: one leading blank when not negative (" 5", "-5").
std::string NumberText(long value);
// A number inside a message: no leading blank ("5", "-5").
std::string BareNumber(long value);

}  // namespace mx
