// Text shown on a terminal without control characters, in a UTF-8 locale.
#include "platform/os/terminal_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/screen/cp437_encoder.h"

namespace quendle::platform {
namespace {

// Set before the first use, which takes the locale once for the program.
const bool kUtf8Locale = ::setenv("LC_ALL", "C.UTF-8", 1) == 0;

TEST(TerminalText, ControlCharactersAndBytesThatAreNoCharacterShowAsQuestionMarks) {
    ASSERT_TRUE(kUtf8Locale);
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text", "Adams, Ann 555-0101", "Adams, Ann 555-0101"},
        {"a title setter", "AAA\x1b]0;PWNED\x07", "AAA?]0;PWNED?"},
        {"tab, line feed, carriage return, delete", "\t\n\r\x7f", "????"},
        {"a NUL", std::string("a\0b", 3), "a?b"},
        {"letters and box pieces", "Müller ╔═╗ ß", "Müller ╔═╗ ß"},
        {"a no-break space, the first character after the C1 range", "\xc2\xa0", "\xc2\xa0"},
        {"the C1 control sequence introducer", std::string("a\xc2\x9b") + "31m", "a?31m"},
        {"the C1 string terminator", "\xc2\x9c", "?"},
        {"a stray continuation byte", std::string("\x9b") + "31m", "?31m"},
        {"a cut sequence", "\xe2\x95", "??"},
        {"an overlong slash", "\xc0\xaf", "??"},
        {"a surrogate", "\xed\xa0\x80", "???"},
        {"a character beyond the plane of the BMP", "\xf0\x9f\x93\x87", "\xf0\x9f\x93\x87"},
    };
    for (const Case& c : cases) EXPECT_EQ(withoutControls(c.text), c.shown) << c.what;
}

TEST(TerminalText, CardTextIsShownInTheLocalesCharactersWithoutControls) {
    ASSERT_TRUE(kUtf8Locale);
    EXPECT_EQ(terminalCharset(), "UTF-8");
    // 0x81 is ü and 0xC9 0xCD 0xBB a frame in CP437; 0x1B and 0x07 are the
    // escape and the bell, not the PC's arrow and dot.
    EXPECT_EQ(cardTextForTerminal("M\x81LLER \xc9\xcd\xbb\x1b[31m\x07"), "MüLLER ╔═╗?[31m?");
}

}  // namespace
}  // namespace quendle::platform
