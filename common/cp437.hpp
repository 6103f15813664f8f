// Code page 437, the characters of the system: what each byte shows on a PC screen, and
// the way back from what a modern terminal sends (UTF-8) to the byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mx {

// The Unicode character a CP437 byte shows on a PC screen (0 shows as a blank; bytes 1
// to 31 and 127 as their PC glyphs).
char32_t Cp437CodePoint(unsigned char byte);
// The CP437 byte that shows the character, or nothing when CP437 has none. Control
// bytes are never given back: their glyphs and the control characters both map to
// nothing, so a typed character never becomes a control.
std::optional<unsigned char> Cp437FromCodePoint(char32_t code_point);

// Bytes 128 to 255 translated to UTF-8; bytes below 128 are copied unchanged.
std::string Cp437ToUtf8(std::string_view text);
// One byte as UTF-8, controls (below 32, and 127) as their PC glyphs.
void AppendCp437GlyphUtf8(std::string& out, unsigned char byte);

// UTF-8 from a keyboard back to CP437 bytes, fed in pieces as they arrive (a character
// may be split across two reads). Bytes below 128 pass unchanged; a character CP437
// lacks and a broken sequence are dropped.
class Utf8ToCp437 {
  public:
    void Feed(std::string_view in, std::string& out);

  private:
    int need_ = 0;  // continuation bytes still to come
    char32_t code_point_ = 0;
};

}  // namespace mx
