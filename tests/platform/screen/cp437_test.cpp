#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace quendle::platform {
namespace {

TEST(Cp437, ThePiecesTheCardScreenUsesShowAsTheirGlyphs) {
    struct Case {
        int byte;
        char32_t glyph;
    } cases[] = {
        {179, U'│'}, {191, U'┐'}, {192, U'└'}, {193, U'┴'}, {195, U'├'}, {196, U'─'}, {217, U'┘'},
        {218, U'┌'}, {177, U'▒'}, {24, U'↑'},  {25, U'↓'},  {186, U'║'}, {187, U'╗'}, {188, U'╝'},
        {200, U'╚'}, {201, U'╔'}, {205, U'═'}, {1, U'☺'},   {16, U'►'},  {31, U'▼'},  {127, U'⌂'},
        {129, U'ü'}, {225, U'ß'}, {65, U'A'},  {0, U' '},   {255, U' '},
    };
    for (auto c : cases) {
        EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(c.byte)), c.glyph) << c.byte;
    }
}

TEST(Cp437, EveryByteButTheBlanksComesBackFromItsGlyph) {
    std::set<char32_t> glyphs;
    for (int byte = 1; byte <= 254; ++byte) {
        char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        glyphs.insert(glyph);
        auto back = unicodeToCp437(glyph);
        ASSERT_TRUE(back) << byte;
        EXPECT_EQ(*back, byte);
    }
    EXPECT_EQ(glyphs.size(), 254u) << "two bytes share a glyph";
}

TEST(Cp437, BytesBecomeUtf8OfOneTwoAndThreeBytesAGlyph) {
    EXPECT_EQ(cp437ToUtf8("A \x81\xe1\xc9\xcd\xbb\x01"), "A \u00fc\u00df\u2554\u2550\u2557\u263a");
    EXPECT_EQ(cp437ToUtf8(""), "");
}

TEST(Cp437, OtherCharactersHaveNoByte) {
    EXPECT_EQ(unicodeToCp437(U'\u00A0'), 255);
    EXPECT_EQ(unicodeToCp437(U' '), 32);
    EXPECT_FALSE(unicodeToCp437(U'€'));
    EXPECT_FALSE(unicodeToCp437(U'\0'));
    EXPECT_FALSE(unicodeToCp437(U'\x1b'));
    EXPECT_FALSE(unicodeToCp437(U'\U0001F600'));
}

}  // namespace
}  // namespace quendle::platform
