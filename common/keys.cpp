#include "common/keys.hpp"

#include <cstdlib>

namespace mx {

namespace {

constexpr std::size_t kLongestSequence = 16;

// ESC [ parameters final, or ESC O final: keys by their final byte.
struct FinalKey {
    char final_byte;
    int code;
    bool function_key;  // F1-F4: only after ESC O, or ESC [ 1
};
constexpr FinalKey kFinalKeys[] = {
    {'A', key::kUp, false},    {'B', key::kDown, false},  {'C', key::kRight, false},
    {'D', key::kLeft, false},  {'H', key::kHome, false},  {'F', key::kEnd, false},
    {'P', key::kF1, true},     {'Q', key::kF1 + 1, true}, {'R', key::kF1 + 2, true},
    {'S', key::kF1 + 3, true},
};

// ESC [ number ~ (the VT220 and xterm editing and function keys).
struct NumberKey {
    int number;
    int code;
};
constexpr NumberKey kNumberKeys[] = {
    {1, key::kHome},    {2, key::kInsert},   {3, key::kDelete},  {4, key::kEnd},
    {5, key::kPageUp},  {6, key::kPageDown}, {7, key::kHome},    {8, key::kEnd},
    {11, key::kF1},     {12, key::kF1 + 1},  {13, key::kF1 + 2}, {14, key::kF1 + 3},
    {15, key::kF1 + 4}, {17, key::kF1 + 5},  {18, key::kF1 + 6}, {19, key::kF1 + 7},
    {20, key::kF1 + 8}, {21, key::kF1 + 9},
};

// The length of the escape sequence at the start of s (s[0] is ESC): 0 while more bytes
// are needed, 1 for an Esc key alone.
std::size_t SequenceLength(std::string_view s) {
    if (s.size() < 2) return 0;
    if (s[1] == 'O') return s.size() < 3 ? 0 : 3;
    if (s[1] != '[') return 1;
    for (std::size_t i = 2; i < s.size() && i < kLongestSequence; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x40 && b <= 0x7E) return i + 1;
        if (b < 0x20 || b > 0x3F) return i;  // broken sequence: the part read so far
    }
    return s.size() >= kLongestSequence ? kLongestSequence : 0;
}

int SequenceCode(std::string_view sequence) {
    if (sequence.size() == 1) return key::kEscape;
    const bool ss3 = sequence[1] == 'O';
    const char final_byte = sequence.back();
    const std::string parameters(sequence.substr(2, sequence.size() - 3));
    if (final_byte == '~' && !ss3) {
        const int number = std::atoi(parameters.c_str());
        for (const NumberKey& k : kNumberKeys)
            if (k.number == number) return k.code;
        return key::kUnknown;
    }
    for (const FinalKey& k : kFinalKeys) {
        if (k.final_byte != final_byte) continue;
        if (k.function_key && !ss3 && parameters != "1") return key::kUnknown;
        return k.code;
    }
    return key::kUnknown;
}

}  // namespace

std::optional<Key> KeyDecoder::Next(bool rest_may_follow) {
    while (!input_.empty()) {
        const auto b = static_cast<unsigned char>(input_[0]);
        if (after_cr_ && (b == '\n' || b == 0)) {
            input_.erase(0, 1);
            after_cr_ = false;
            continue;
        }
        after_cr_ = false;
        if (b == '\r' || b == '\n') {
            input_.erase(0, 1);
            after_cr_ = b == '\r';
            return Key{key::kEnter, "\r"};
        }
        if (b == 0) {
            input_.erase(0, 1);
            continue;
        }
        if (b != 27) {
            Key k{b == 127 ? key::kBackspace : b, input_.substr(0, 1)};
            input_.erase(0, 1);
            return k;
        }
        std::size_t length = SequenceLength(input_);
        if (length == 0) {
            if (rest_may_follow) return std::nullopt;
            length = input_.size();  // the rest never came
        }
        Key k{key::kUnknown, input_.substr(0, length)};
        input_.erase(0, length);
        k.code = SequenceCode(k.text);
        return k;
    }
    return std::nullopt;
}

}  // namespace mx
