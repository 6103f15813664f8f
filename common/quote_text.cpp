#include "common/quote_text.hpp"

#include <bit>
#include <cstring>

namespace mx {

using text_words::FoldWord;
using text_words::Load64;
using text_words::UpperWord;

namespace {

constexpr std::size_t kTextWidth = 60;

// The text's eight words, each through fold: seven whole words, then the last four
// bytes and four blanks.
template <typename Fold, typename Visit>
void ForEachWord(std::string_view record, Fold fold, Visit visit) {
    const auto* p = reinterpret_cast<const unsigned char*>(record.data());
    if (record.size() >= 64) {
        // The last word read whole and its four bytes after the text made blanks: a
        // word built byte by byte would wait for its bytes to be stored and loaded.
        for (std::size_t i = 0; i < 56; i += 8) visit(fold(Load64(p + i)));
        constexpr std::uint64_t kText = 0x00000000FFFFFFFFULL, kBlanks = 0x2020202000000000ULL;
        static_assert(std::endian::native == std::endian::little);
        visit(fold((Load64(p + 56) & kText) | kBlanks));
        return;
    }
    if (record.size() >= kTextWidth) {
        for (std::size_t i = 0; i < 56; i += 8) visit(fold(Load64(p + i)));
        unsigned char last[8] = {p[56], p[57], p[58], p[59], ' ', ' ', ' ', ' '};
        visit(fold(Load64(last)));
        return;
    }
    unsigned char bytes[64];
    std::memcpy(bytes, record.data(), record.size());
    std::memset(bytes + record.size(), '\0', kTextWidth - record.size());  // read as NUL
    std::memset(bytes + kTextWidth, ' ', sizeof bytes - kTextWidth);
    for (std::size_t i = 0; i < sizeof bytes; i += 8) visit(fold(Load64(bytes + i)));
}

}  // namespace

std::uint64_t TextHash(std::string_view record) {
    // Each word folded, times a factor of its own: the products do not wait on each
    // other. Then the high bits mixed into the low.
    static constexpr std::uint64_t kFactors[8] = {
        0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL, 0xD6E8FEB86659FD93ULL,
        0xFF51AFD7ED558CCDULL, 0xC4CEB9FE1A85EC53ULL, 0x94D049BB133111EBULL, 0xBF58476D1CE4E5B9ULL};
    std::uint64_t h = 0;
    std::size_t i = 0;
    ForEachWord(record, FoldWord, [&](std::uint64_t w) { h ^= w * kFactors[i++]; });
    h ^= h >> 32;
    h *= 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 29);
}

bool SameText(std::string_view a, std::string_view b) {
    std::uint64_t words[8];
    std::size_t i = 0;
    ForEachWord(a, UpperWord, [&](std::uint64_t w) { words[i++] = w; });
    bool same = true;
    i = 0;
    ForEachWord(b, UpperWord, [&](std::uint64_t w) { same = same && words[i++] == w; });
    return same;
}

}  // namespace mx
