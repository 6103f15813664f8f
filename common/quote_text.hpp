// The rule by which two quote lines say the same: their texts, the first 60 characters,
// trailing blanks removed, in upper case (a to z only). Comparing the whole 60-byte
// fields in upper case is the same: two fields of one width differ in a trailing blank
// exactly when one text is longer than the other. The wall merge's duplicate test and
// the removal of a post from every wall both go by it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace mx {

// The hash of a record's text by the rule: records the rule calls the same hash alike.
std::uint64_t TextHash(std::string_view record);
bool SameText(std::string_view a, std::string_view b);
namespace text_words {

inline std::uint64_t Load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// a..z become A..Z in all eight bytes at once; every other byte stays.
inline std::uint64_t UpperWord(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::uint64_t low7 = w & ~kHigh;
    std::uint64_t at_least_a = low7 + kOnes * (0x80 - 'a');
    std::uint64_t above_z = low7 + kOnes * (0x80 - 'z' - 1);
    std::uint64_t lower = at_least_a & ~above_z & ~w & kHigh;
    return w ^ (lower >> 2);
}

// Bit 5 of every byte set: a and A become alike, as do the rule's other equal pairs.
// Coarser than the rule (@ and ` meet too), which a hash may be: matches are confirmed
// on the texts.
inline std::uint64_t FoldWord(std::uint64_t w) {
    return w | 0x2020202020202020ULL;
}

}  // namespace text_words

// A cheaper hash of the text's first 24 bytes by the rule: records the rule calls the
// same have the same; a sieve before TextHash when most records match nothing. Inline:
// it runs once for every record of a wall.
inline std::uint64_t TextPrefixHash(std::string_view record) {
    using namespace text_words;
    // A short record reads as NUL past its end, as in TextHash.
    unsigned char bytes[24] = {};
    const auto* p = reinterpret_cast<const unsigned char*>(record.data());
    if (record.size() < sizeof bytes) {
        std::memcpy(bytes, record.data(), record.size());
        p = bytes;
    }
    // Three products side by side, none waiting on another.
    const std::uint64_t h = (FoldWord(Load64(p)) * 0x9E3779B97F4A7C15ULL) ^
                            (FoldWord(Load64(p + 8)) * 0xC2B2AE3D27D4EB4FULL) ^
                            (FoldWord(Load64(p + 16)) * 0x165667B19E3779F9ULL);
    return h ^ (h >> 40);
}

}  // namespace mx
