#include "common/quote_text.hpp"

#include <bit>
#include <cstring>

namespace mx {

namespace {

std::uint64_t Load64(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// a..z become A..Z in all eight bytes at once; every other byte stays.
std::uint64_t UpperWord(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::uint64_t low7 = w & ~kHigh;
    std::uint64_t at_least_a = low7 + kOnes * (0x80 - 'a');
    std::uint64_t above_z = low7 + kOnes * (0x80 - 'z' - 1);
    std::uint64_t lower = at_least_a & ~above_z & ~w & kHigh;
    return w ^ (lower >> 2);
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v * 0x9E3779B97F4A7C15ULL;
    h = (h << 31) | (h >> 33);
    return h * 0xC2B2AE3D27D4EB4FULL;
}

}  // namespace

namespace {

constexpr std::size_t kTextWidth = 60;

// The text's eight words in upper case: seven whole words, then the last four bytes
// and four blanks.
template <typename Visit>
void ForEachWord(std::string_view record, Visit visit) {
    const auto* p = reinterpret_cast<const unsigned char*>(record.data());
    if (record.size() >= 64) {
        // The last word read whole and its four bytes after the text made blanks: a
        // word built byte by byte would wait for its bytes to be stored and loaded.
        for (std::size_t i = 0; i < 56; i += 8) visit(UpperWord(Load64(p + i)));
        constexpr std::uint64_t kText = 0x00000000FFFFFFFFULL, kBlanks = 0x2020202000000000ULL;
        static_assert(std::endian::native == std::endian::little);
        visit(UpperWord((Load64(p + 56) & kText) | kBlanks));
        return;
    }
    if (record.size() >= kTextWidth) {
        for (std::size_t i = 0; i < 56; i += 8) visit(UpperWord(Load64(p + i)));
        unsigned char last[8] = {p[56], p[57], p[58], p[59], ' ', ' ', ' ', ' '};
        visit(UpperWord(Load64(last)));
        return;
    }
    unsigned char bytes[64];
    std::memcpy(bytes, record.data(), record.size());
    std::memset(bytes + record.size(), '\0', kTextWidth - record.size());  // read as NUL
    std::memset(bytes + kTextWidth, ' ', sizeof bytes - kTextWidth);
    for (std::size_t i = 0; i < sizeof bytes; i += 8) visit(UpperWord(Load64(bytes + i)));
}

}  // namespace

std::uint64_t TextHash(std::string_view record) {
    // Two chains over alternate words: their multiplications overlap instead of
    // waiting on each other.
    std::uint64_t chains[2] = {0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL};
    std::size_t i = 0;
    ForEachWord(record, [&](std::uint64_t w) {
        chains[i & 1] = Mix(chains[i & 1], w);
        ++i;
    });
    const std::uint64_t h = Mix(chains[0], chains[1]);
    return h ^ (h >> 29);
}

std::uint64_t TextPrefixHash(std::string_view record) {
    // A short record reads as NUL past its end, as in TextHash.
    unsigned char bytes[24] = {};
    const auto* p = reinterpret_cast<const unsigned char*>(record.data());
    if (record.size() < sizeof bytes) {
        std::memcpy(bytes, record.data(), record.size());
        p = bytes;
    }
    const std::uint64_t h =
        Mix(Mix(UpperWord(Load64(p)), UpperWord(Load64(p + 8))), UpperWord(Load64(p + 16)));
    return h ^ (h >> 29);
}

bool SameText(std::string_view a, std::string_view b) {
    std::uint64_t words[8];
    std::size_t i = 0;
    ForEachWord(a, [&](std::uint64_t w) { words[i++] = w; });
    bool same = true;
    i = 0;
    ForEachWord(b, [&](std::uint64_t w) { same = same && words[i++] == w; });
    return same;
}

}  // namespace mx
