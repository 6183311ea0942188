#include "platform/screen/cp437_encoder.h"

#include <gtest/gtest.h>

#include <string>

namespace quendle::platform {
namespace {

TEST(Cp437Encoder, ShowsTheUpperHalfAsTheSameCharactersOfTheCharacterSet) {
    // ASCII and control bytes stay; 0xE1 is the sharp s, 0xC9 0xCD 0xBB a frame corner.
    const std::string card = "A~\x01\x7F M\x81ller \xE1 \xC9\xCD\xBB \xFF|";
    struct Case {
        const char* charset;
        std::string shown;
    } cases[] = {
        {"UTF-8", "A~\x01\x7F Müller ß ╔═╗ \u00A0|"},
        {"ISO-8859-1", "A~\x01\x7F M\xFCller \xDF ??? \xA0|"},
        // A terminal in the PC's own character set gets the bytes back.
        {"IBM437", card},
        {"NO-SUCH-SET", "A~\x01\x7F Müller ß ╔═╗ \u00A0|"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp437Encoder(c.charset).encode(card), c.shown) << c.charset;
    }
}

}  // namespace
}  // namespace quendle::platform
