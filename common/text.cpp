/*
 * Works on bytes without the locale, so only ASCII letters change case and only byte 32 is trimmed
 * as a blank. Names are compared through NameKey, or through HasNameKey when one key is tested
 * against many fields without building strings. Numbers go from NumberPrefix, which cuts out the
 * usable characters, to ReadDecimal and then to RoundHalfEven, whose result ReadNumber clamps and
 * NumberFits16 only tests.
 */
#include "common/text.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace mx {

std::string TrimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return std::string(text.substr(0, end));
}

std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && text[begin] == ' ') ++begin;
    return TrimRight(text.substr(begin));
}

std::string Upper(std::string_view text) {
    std::string out(text);
    // A byte above 127 may be negative as a char; UpperLetter returns it unchanged and the cast
    // gives the same byte back.
    for (char& c : out) c = static_cast<char>(UpperLetter(c));
    return out;
}

std::string NameKey(std::string_view name, std::size_t width) {
    // The cut comes before the trim, since it can leave a blank at the end: "red fox" at width 4
    // becomes "red " and then "RED".
    return Upper(TrimRight(name.substr(0, width)));
}

bool SameName(std::string_view a, std::string_view b) {
    return NameKey(a) == NameKey(b);
}

// key must already be in NameKey form: only name is folded here, so a lower-case letter in key
// matches nothing.
bool HasNameKey(std::string_view name, std::string_view key) {
    // Most fields differ in their first character: tell them before any trimming.
    if (!key.empty() && !name.empty() && name[0] != ' ' &&
        UpperLetter(static_cast<unsigned char>(name[0])) != static_cast<unsigned char>(key[0]))
        return false;
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] == ' ') --end;
    if (end != key.size()) return false;
    for (std::size_t i = 0; i < end; ++i) {
        if (UpperLetter(static_cast<unsigned char>(name[i])) != static_cast<unsigned char>(key[i]))
            return false;
    }
    return true;
}

std::string FixedField(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string Printable(std::string_view text) {
    std::string out(text);
    // Bytes are replaced one for one, so the length and the column positions stay.
    for (char& c : out) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) c = '?';
        // CP437 shows 255 as a blank; sent as it is, it is the telnet IAC that starts
        // a telnet command on a line whose BBS passes the door's bytes through.
        if (byte == 255) c = ' ';
    }
    return out;
}

std::string WithoutControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte != 127) out += c;
    }
    return out;
}

namespace {

// The longest prefix (after leading blanks) that reads as [sign] digits [. digits].
std::string_view NumberPrefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool dot = false;
    // A second point, an exponent or a blank ends the number: "-12.5.3" gives "-12.5" and "1e5"
    // gives "1".
    while (i < text.size()) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            ++i;
        } else if (c == '.' && !dot) {
            dot = true;
            ++i;
        } else {
            break;
        }
    }
    return text.substr(start, i - start);
}

}  // namespace

double ReadDecimal(std::string_view text) {
    std::string_view number = NumberPrefix(text);
    bool negative = false;
    if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    bool has_digit = false;
    for (char c : number) has_digit = has_digit || (c >= '0' && c <= '9');
    // A lone sign or point gets through NumberPrefix but holds no value.
    if (!has_digit) return 0.0;
    // from_chars does not take "5." or ".5" in every form: give it both halves.
    std::string digits(number);
    if (digits.front() == '.') digits.insert(digits.begin(), '0');
    if (digits.back() == '.') digits.pop_back();
    double value = 0.0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) value = HUGE_VAL;
    return negative ? -value : value;
}

namespace {
double RoundHalfEven(double value) {
    double floor = std::floor(value);
    double diff = value - floor;
    if (diff > 0.5) return floor + 1.0;
    if (diff < 0.5) return floor;
    // An exact half: 2.5 has floor 2, which is even, and becomes 2; -2.5 has floor -3, which is
    // odd, and becomes -2.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}
}  // namespace

std::int16_t ReadNumber(std::string_view text) {
    double value = RoundHalfEven(ReadDecimal(text));
    // Clamped while still a double, because converting a value outside the 16-bit range is
    // undefined.
    if (value > 32767.0) return 32767;
    if (value < -32768.0) return -32768;
    return static_cast<std::int16_t>(value);
}

bool NumberFits16(std::string_view text) {
    // Rounding comes first, so "32767.4" fits and "32767.5", which rounds to 32768, does not.
    double value = RoundHalfEven(ReadDecimal(text));
    return value <= 32767.0 && value >= -32768.0;
}

std::string NumberText(long value) {
    std::string text = std::to_string(value);
    if (value >= 0) text.insert(text.begin(), ' ');
    return text;
}

std::string BareNumber(long value) {
    return std::to_string(value);
}

}  // namespace mx
