/*
 * Checks the mapping between CP437 bytes and Unicode in both directions, the UTF-8 made from it,
 * and the VT100 line-drawing letters for the box pieces. Chosen values fix the table at known
 * points, while loops over the byte range check rules that must hold across it, such as no two
 * glyphs alike and no control characters.
 */
#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/screen/line_drawing.h"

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
    // 0 and 255 are left out because they show as blanks, as 32 does, and a space comes back as
    // 32.
    for (int byte = 1; byte <= 254; ++byte) {
        char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        glyphs.insert(glyph);
        auto back = unicodeToCp437(glyph);
        ASSERT_TRUE(back) << byte;
        EXPECT_EQ(*back, byte);
    }
    EXPECT_EQ(glyphs.size(), 254u) << "two bytes share a glyph";
}

// The card screen reaches the terminal only as these glyphs: no byte of a
// card can put a control character on it.
TEST(Cp437, NoByteShowsAsAControlCharacter) {
    for (int byte = 0; byte <= 255; ++byte) {
        char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        // The ranges are the controls below 0x20, and DEL with the upper controls from 0x7F to
        // 0x9F. Byte 27, for one, must give a picture and not Esc.
        EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F)) << byte;
    }
}

TEST(Cp437, BytesBecomeUtf8OfOneTwoAndThreeBytesAGlyph) {
    // Eight bytes become 18: two of one byte each, two of two and four of three.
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

// Every box piece, single, double or mixed, has a line-drawing character of
// its shape; letters and blanks have none.
TEST(Cp437, BoxPiecesHaveLineDrawingCharactersOfTheirShape) {
    for (int byte = 0; byte < 256; ++byte) {
        char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(byte));
        if (glyph >= U'\u2500' && glyph <= U'\u257F') {
            EXPECT_NE(vt100LineDrawing(static_cast<std::uint8_t>(byte)), 0) << byte;
        }
    }
    // The set has one weight of line, so single 218, double 201 and mixed 214 all give l, the
    // upper left corner. 0 means no drawing character.
    const std::pair<std::uint8_t, char> shapes[] = {
        {218, 'l'}, {201, 'l'}, {214, 'l'}, {188, 'j'}, {190, 'j'}, {205, 'q'},
        {186, 'x'}, {216, 'n'}, {204, 't'}, {181, 'u'}, {209, 'w'}, {208, 'v'},
        {177, 'a'}, {24, '-'},  {'A', 0},   {0, 0},     {255, 0},   {129, 0},
    };
    for (auto [byte, drawing] : shapes) EXPECT_EQ(vt100LineDrawing(byte), drawing) << int(byte);
}

}  // namespace
}  // namespace quendle::platform
