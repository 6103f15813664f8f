/*
 * Feeds raw terminal bytes to a KeyDecoder and checks the keys that come out. Next() holds back a
 * started escape sequence until more bytes are fed, while Next(false) gives up the wait and
 * returns what is there. State carries over between calls to Feed, so the table test takes a fresh
 * decoder per case and the other test keeps one decoder throughout.
 */
#include "common/keys.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace mx {
namespace {

std::vector<Key> AllKeys(KeyDecoder& decoder) {
    std::vector<Key> keys;
    while (std::optional<Key> k = decoder.Next(false)) keys.push_back(*k);
    return keys;
}

// A key's text is the bytes it was read from, except that Enter gives "\r" for CR, CR LF, CR NUL
// and a lone LF alike.
TEST(KeyDecoder, SequencesAndEntersBecomeOneKeyEach) {
    struct Case {
        std::string bytes;
        int code;
        std::string text;
    } const cases[] = {
        {"a", 'a', "a"},
        {"\x82", 0x82, "\x82"},
        {"\x1b[A", key::kUp, "\x1b[A"},
        {"\x1b[1;5D", key::kLeft, "\x1b[1;5D"},
        {"\x1bOH", key::kHome, "\x1bOH"},
        {"\x1bOP", key::kF1, "\x1bOP"},
        {"\x1b[1S", key::kF1 + 3, "\x1b[1S"},
        {"\x1b[P", key::kUnknown, "\x1b[P"},
        {"\x1b[3~", key::kDelete, "\x1b[3~"},
        {"\x1b[6~", key::kPageDown, "\x1b[6~"},
        {"\x1b[21~", key::kF10, "\x1b[21~"},
        {"\x1b[23~", key::kUnknown, "\x1b[23~"},
        {"\x1b[99Z", key::kUnknown, "\x1b[99Z"},
        {"\x1b", key::kEscape, "\x1b"},
        {"\r", key::kEnter, "\r"},
        {"\r\n", key::kEnter, "\r"},
        {std::string("\r\0", 2), key::kEnter, "\r"},
        {"\n", key::kEnter, "\r"},
        {"\x7f", key::kBackspace, "\x7f"},
        {"\b", key::kBackspace, "\b"},
    };
    for (const Case& c : cases) {
        // A decoder that last saw CR drops a following LF, so the cases must not share one.
        KeyDecoder decoder;
        decoder.Feed(c.bytes);
        std::vector<Key> keys = AllKeys(decoder);
        ASSERT_EQ(keys.size(), 1u) << c.text;
        EXPECT_EQ(keys[0].code, c.code) << c.text;
        EXPECT_EQ(keys[0].text, c.text);
    }
}

TEST(KeyDecoder, AStartedSequenceWaitsForItsRestThenStandsAlone) {
    KeyDecoder decoder;
    decoder.Feed("\x1b[");
    EXPECT_EQ(decoder.Next(), std::nullopt);
    EXPECT_TRUE(decoder.Waiting());
    decoder.Feed("B\r");
    EXPECT_EQ(decoder.Next()->code, key::kDown);
    EXPECT_EQ(decoder.Next()->code, key::kEnter);
    decoder.Feed("\n\x1b");  // the LF of a CR LF split across two reads
    EXPECT_EQ(decoder.Next(), std::nullopt);
    EXPECT_EQ(decoder.Next(false)->code, key::kEscape) << "the rest never came";
    decoder.Feed("\x1bx");  // ESC and a letter: Esc, then the letter
    EXPECT_EQ(decoder.Next()->code, key::kEscape);
    EXPECT_EQ(decoder.Next()->code, 'x');
    // 0x01 cannot continue the sequence, so ESC [ 1 comes out as one key and 0x01 is then decoded
    // by itself.
    decoder.Feed("\x1b[1\x01z");  // a broken sequence is taken up to the break
    EXPECT_EQ(decoder.Next()->text, "\x1b[1");
    EXPECT_EQ(decoder.Next()->code, 1);
    EXPECT_EQ(decoder.Next()->code, 'z');
    EXPECT_FALSE(decoder.Waiting());
}

}  // namespace
}  // namespace mx
