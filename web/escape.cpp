/*
 * Turns CP437 bytes into UTF-8 through one shared table, replacing on the way the characters that
 * HTML or JSON would read as syntax. AppendHtml and AppendJson add to the caller's string, so a
 * long text can be built up in one buffer, and Html and Json wrap them for a single value.
 */
#include "web/escape.hpp"

#include <array>

#include "common/cp437.hpp"

namespace mx::web {

namespace {

// All 256 characters, converted once.
const std::array<std::string, 256>& Table() {
    // Filled on the first call, once even if several threads arrive together. It is not changed
    // afterwards, so the views Utf8Of returns stay valid while the program runs.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b) {
            AppendCp437GlyphUtf8(t[b], static_cast<unsigned char>(b));
        }
        return t;
    }();
    return table;
}

}  // namespace

std::string_view Utf8Of(unsigned char byte) {
    return Table()[byte];
}

void AppendHtml(std::string& out, std::string_view cp437) {
    const auto& table = Table();
    for (char c : cp437) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // char may be signed, and without the cast bytes from 0x80 up would become wrong
                // indexes.
                out += table[static_cast<unsigned char>(c)];
        }
    }
}

std::string Html(std::string_view cp437) {
    std::string out;
    AppendHtml(out, cp437);
    return out;
}

void AppendJson(std::string& out, std::string_view cp437) {
    const auto& table = Table();
    out += '"';
    for (char c : cp437) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '<':
                // A JSON parser turns the escape back into '<', so readers of the file get the
                // same text.
                out += "\\u003c";
                break;
            case '>':
                out += "\\u003e";
                break;
            case '&':
                out += "\\u0026";
                break;
            default:
                // Every byte below 32 is a glyph in the table, so no control character
                // reaches the string.
                out += table[static_cast<unsigned char>(c)];
        }
    }
    out += '"';
}

std::string Json(std::string_view cp437) {
    std::string out;
    AppendJson(out, cp437);
    return out;
}

}  // namespace mx::web
