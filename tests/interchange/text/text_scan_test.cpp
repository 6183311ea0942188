// The word-at-a-time scans agree with a plain byte-by-byte look at every byte
// value in every place of a word and past it.
#include "interchange/text/text_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace quendle::interchange {
namespace {

TEST(TextScan, EveryByteInEveryPlace) {
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t place = 0; place < 27; ++place) {
            std::string text(27, 'a');
            text[place] = static_cast<char>(byte);
            const bool printable = byte >= 0x20 && byte < 0x7F;
            EXPECT_EQ(allPrintableAscii(text), printable) << byte << " at " << place;
            const bool found = byte == '\\' || byte == ',';
            EXPECT_EQ(findEither(text, '\\', ','), found ? place : std::string_view::npos)
                << byte << " at " << place;
        }
    }
}

TEST(TextScan, TheFirstOfSeveral) {
    EXPECT_EQ(findEither("abcdefghij,k\\l,", '\\', ','), 10u);
    EXPECT_EQ(findEither("abcdefghijkl\\,", '\\', ','), 12u);
    EXPECT_EQ(findEither("abc,defghijklmnop\\", '\\', ','), 3u);
    EXPECT_EQ(findEither("", '\\', ','), std::string_view::npos);
    EXPECT_TRUE(allPrintableAscii(""));
}

}  // namespace
}  // namespace quendle::interchange
