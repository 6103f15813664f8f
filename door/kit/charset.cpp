/*
 * Maps charset names to values and back, and picks the terminal's cursor report out of the
 * received bytes.
 */
#include "door/kit/charset.hpp"

#include "common/text.hpp"

namespace mx::kit {

std::optional<Charset> CharsetNamed(std::string_view name) {
    const std::string n = mx::Upper(name);
    if (n == "CP437") return Charset::kCp437;
    if (n == "UTF8" || n == "UTF-8") return Charset::kUtf8;
    if (n == "AUTO") return Charset::kAuto;
    return std::nullopt;
}

std::string_view CharsetName(Charset charset) {
    switch (charset) {
        case Charset::kUtf8:
            return "utf8";
        case Charset::kAuto:
            return "auto";
        case Charset::kCp437:
            break;
    }
    return "cp437";
}

std::optional<Charset> TakeCharsetAnswer(std::string& bytes) {
    // Other sequences, such as arrow keys, also start with ESC [, so a mismatch moves on to the
    // next start and removes nothing.
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        // ESC [ digits ; digits R
        std::size_t i = at + 2;
        auto digits = [&] {
            const std::size_t from = i;
            long value = 0;
            while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - from < 4)
                value = value * 10 + (bytes[i++] - '0');
            // -1 means no digit was found, since 0 can be a real value.
            return i > from ? value : -1;
        };
        if (digits() < 0 || i >= bytes.size() || bytes[i++] != ';') continue;
        const long column = digits();
        if (column < 0 || i >= bytes.size() || bytes[i] != 'R') continue;
        // Only the report goes: "a", ESC "[5;2R", "b" leaves "ab" and yields kUtf8.
        bytes.erase(at, i + 1 - at);
        return column == 2 ? Charset::kUtf8 : Charset::kCp437;
    }
    return std::nullopt;
}

}  // namespace mx::kit
