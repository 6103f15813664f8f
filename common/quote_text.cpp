#include "common/quote_text.hpp"

#include <bit>
#include <cstring>

namespace mx {

using text_words::Load64;
using text_words::Mix;
using text_words::UpperWord;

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
