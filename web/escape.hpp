// Text from the wall's records made safe for the web files: every CP437 byte becomes
// the Unicode character it shows on a PC screen (control bytes their PC glyphs), and
// the characters that mean something in HTML or JSON are escaped. Nothing a record
// holds can add markup, a script, a link or a style to a page.
#pragma once

#include <string>
#include <string_view>

namespace mx::web {

// CP437 bytes as HTML text, fit for element content and quoted attribute values.
void AppendHtml(std::string& out, std::string_view cp437);
std::string Html(std::string_view cp437);

// CP437 bytes as a JSON string, quotes included. '<', '>' and '&' are written as \u
// escapes too, so the text stays inert when a page embeds the file.
void AppendJson(std::string& out, std::string_view cp437);
std::string Json(std::string_view cp437);

// The UTF-8 of the character a CP437 byte shows.
std::string_view Utf8Of(unsigned char byte);

}  // namespace mx::web
