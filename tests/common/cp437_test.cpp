#include "common/cp437.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace mx {
namespace {

// glibc's own IBM437 table is an independent reading of the code page.
char32_t IconvCodePoint(iconv_t cd, unsigned char byte) {
    char in[1] = {static_cast<char>(byte)};
    char32_t out = 0;
    char* in_p = in;
    char* out_p = reinterpret_cast<char*>(&out);
    std::size_t in_left = 1, out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1)) return 0;
    return out;
}

TEST(Cp437, HighHalfAgreesWithIconv) {
    iconv_t cd = iconv_open("UTF-32LE", "IBM437");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "glibc has no IBM437 converter";
    for (int b = 0x80; b <= 0xFF; ++b) {
        EXPECT_EQ(Cp437CodePoint(static_cast<unsigned char>(b)),
                  IconvCodePoint(cd, static_cast<unsigned char>(b)))
            << "byte " << b;
    }
    iconv_close(cd);
}

TEST(Cp437, EveryHighByteHasItsOwnCharacter) {
    for (int b = 0; b < 256; ++b) {
        char32_t cp = Cp437CodePoint(static_cast<unsigned char>(b));
        if (b >= 128) {
            EXPECT_GE(cp, 0xA0u) << "byte " << b;
        }
        // Typed characters come back as their bytes; the house glyph is not typed as DEL.
        if (b >= 32 && b != 127) {
            EXPECT_EQ(Cp437FromCodePoint(cp), std::optional<unsigned char>(b)) << "byte " << b;
        }
    }
    EXPECT_EQ(Cp437FromCodePoint(U'€'), std::nullopt);
}

TEST(Cp437, Utf8KeysBecomeBytesEvenWhenSplitAcrossReads) {
    const std::string typed = "a\u00e9\u2591\u20ac\xc3x\u250c";  // é, a shade, €, a broken é
    const std::string wanted = "a\x82\xB0x\xDA";
    Utf8ToCp437 whole;
    std::string out;
    whole.Feed(typed, out);
    EXPECT_EQ(out, wanted);
    Utf8ToCp437 split;
    out.clear();
    for (char c : typed) split.Feed(std::string_view(&c, 1), out);
    EXPECT_EQ(out, wanted);
}

}  // namespace
}  // namespace mx
