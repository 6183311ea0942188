/*
 * Drives KeyDecoder with byte strings and made-up times, and compares the keys that come out.
 * Bytes go in through feed with their time of arrival, expire tells the decoder that time has
 * passed without input, and next hands out the keys. The tests build on this in turn: whole
 * sequences, timeouts, sequences cut in pieces, then the two readings, under which the same bytes
 * can mean an Alt letter or a typed character. The last one runs the fuzzed property on random
 * input.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "tests/platform/terminal/key_decoder_fuzz.h"

namespace quendle::platform {
namespace {

using std::chrono::milliseconds;
using TimePoint = KeyDecoder::TimePoint;

// Time is handed to the decoder by the tests, so none of them sleeps and the results do not depend
// on the machine's speed.
const TimePoint kStart{std::chrono::seconds{1000}};
// Just past the sequence timeout: 51 ms, as the timeout is 50.
const milliseconds kLong = KeyDecoder::kSequenceTimeout + milliseconds{1};

// Takes keys until none is ready. Bytes of an unfinished sequence stay in the decoder, so a test
// can go on feeding it afterwards.
std::vector<Key> drain(KeyDecoder& decoder) {
    std::vector<Key> keys;
    while (auto key = decoder.next()) keys.push_back(*key);
    return keys;
}

// All bytes at once, then time enough for a lone Esc to count.
std::vector<Key> decode(std::string_view bytes) {
    // No reading is set, so the table that uses this function describes a decoder as it is first
    // built.
    KeyDecoder decoder;
    decoder.feed(bytes, kStart);
    decoder.expire(kStart + kLong);
    return drain(decoder);
}

// Lists are compared as text so that a failure shows the keys themselves: Alt-A reads (0,30) and a
// plain x reads (120,0).
std::string describe(const std::vector<Key>& keys) {
    std::string out;
    for (Key k : keys) out += "(" + std::to_string(k.code) + "," + std::to_string(k.scan) + ")";
    return out;
}

// The keys are those expected from the bytes, in order; an empty list means that the bytes must be
// swallowed without a trace.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
};

// The code is a CP437 byte, not a Unicode number: the u with two dots is 129 here, though it is
// U+00FC.
Key ch(int code) {
    return Key::character(static_cast<std::uint8_t>(code));
}

// For keys known by scan code alone, such as 59 for F1.
Key ext(int scan) {
    return Key::extended(static_cast<std::uint8_t>(scan));
}

TEST(KeyDecoder, DecodesTheTerminalsSequences) {
    // Some literals are split because a hex escape takes in every hex digit after it: "\x1ba"
    // would be one escape, not Esc and a. In the sequences the modifier number is 1 plus Shift 1,
    // Alt 2, Ctrl 4 and Caps Lock 64. So 5 is Ctrl, 4 is Shift with Alt, and 67 is 1 + 2 + 64, Alt
    // with Caps Lock on.
    const Case cases[] = {
        {"printable", "aZ 9~", {ch('a'), ch('Z'), ch(' '), ch('9'), ch('~')}},
        {"Enter as CR or LF", "\r\n", {keys::kEnter, keys::kEnter}},
        {"Backspace as DEL or BS", "\x7f\b", {keys::kBackspace, keys::kBackspace}},
        {"Tab", "\t", {keys::kTab}},
        {"raw control codes",
         "\x03\x13\x11\x1a\x1c\x04\x01\x0f",
         {ch(3), ch(19), ch(17), ch(26), ch(28), ch(4), ch(1), ch(15)}},
        {"NUL is dropped", std::string("\0x", 2), {ch('x')}},
        {"Alt letters either case",
         "\x1b"
         "a\x1bX\x1b"
         "e",
         {Key::alt('A'), Key::alt('X'), Key::alt('E')}},
        {"arrows CSI",
         "\x1b[A\x1b[B\x1b[C\x1b[D",
         {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
        {"arrows SS3",
         "\x1bOA\x1bOB\x1bOC\x1bOD",
         {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
        {"Home and End",
         "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         {keys::kHome, keys::kEnd, keys::kHome, keys::kEnd, keys::kHome, keys::kEnd, keys::kHome,
          keys::kEnd}},
        {"Ins Del PgUp PgDn",
         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         {keys::kIns, keys::kDel, keys::kPgUp, keys::kPgDn}},
        {"Ctrl arrows and Ctrl-End",
         "\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[4;5~\x1bO5D",
         {keys::kCtrlLeft, keys::kCtrlRight, keys::kCtrlEnd, keys::kCtrlEnd, keys::kCtrlLeft}},
        {"Ctrl-Home, Ctrl-PgUp and Ctrl-PgDn",
         "\x1b[1;5H\x1b[5;5~\x1b[6;5~\x1b[7;5~",
         {ext(119), ext(132), ext(118), ext(119)}},
        {"rxvt Ctrl forms",
         "\x1bOd\x1bOc\x1b[8^\x1b[7^\x1b[5^\x1b[6^",
         {keys::kCtrlLeft, keys::kCtrlRight, keys::kCtrlEnd, ext(119), ext(132), ext(118)}},
        {"F1 to F4 as SS3 (xterm, tmux, screen)",
         "\x1bOP\x1bOQ\x1bOR\x1bOS",
         {ext(59), ext(60), ext(61), ext(62)}},
        {"F1 to F12 as CSI numbers (rxvt, xterm)",
         "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b["
         "21~\x1b[23~\x1b[24~",
         {ext(59), ext(60), ext(61), ext(62), ext(63), ext(64), ext(65), ext(66), ext(67), ext(68),
          ext(133), ext(134)}},
        {"F1 to F5 of the Linux console",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        {"Shift-Tab", "\x1b[Z", {ext(15)}},
        {"Alt letters from modifyOtherKeys and CSI-u, Shift and Caps Lock aside",
         "\x1b[27;3;97~\x1b[27;4;88~\x1b[104;3u\x1b[72;4u\x1b[115;67u",
         {Key::alt('A'), Key::alt('X'), Key::alt('H'), Key::alt('H'), Key::alt('S')}},
        {"Ctrl letters and plain characters in the same forms",
         "\x1b[27;5;115~\x1b[99;5u\x1b[92;5u\x1b[27u\x1b[13u\x1b[127u\x1b[9u\x1b[252u\x1b[97;"
         "65u",
         {ch(19), ch(3), ch(28), keys::kEsc, keys::kEnter, keys::kBackspace, keys::kTab, ch(129),
          ch('a')}},
        {"modified characters without a PC key are swallowed",
         "\x1b[27;3;49~\x1b[97;9u\x1b[97;7u\x1b[64;5u\x1b[27;3;97;1~\x1b[57399u\x1b[?1u\x1b[1;"
         "2;3A\x1b[8364u",
         {}},
        {"unknown sequences swallowed whole",
         "\x1b[1;2A\x1b[1;5A\x1b[?1;2c\x1b[200~\x1b[16~\x1b[1;2P\x1bOa\x1b[a\x1b["
         "9999999999999999999A",
         {}},
        {"unknown sequence then a key", "\x1b[25~q\x1b[[Fw", {ch('q'), ch('w')}},
        {"Esc then a non-letter is two keys",
         "\x1b"
         "1\x1b\r",
         {keys::kEsc, ch('1'), keys::kEsc, keys::kEnter}},
        {"Esc Esc", "\x1b\x1b", {keys::kEsc, keys::kEsc}},
        {"a control byte breaks a sequence off", "\x1b[1\r", {keys::kEnter}},
        {"UTF-8 through CP437",
         "\xc3\xbc\xc3\x89\xc2\xa3\xe2\x96\x91\xce\xb1\xc2\xa0",
         {ch(129), ch(144), ch(156), ch(176), ch(224), ch(255)}},
        {"UTF-8 for a control glyph, or without any ASCII form, is dropped",
         "\xe2\x98\xba\xe2\x8c\x82\xf0\x9f\x98\x80k",
         {ch('k')}},
        {"a letter CP437 lacks types its ASCII form",
         "\xc4\x86\xc4\x8d\xe2\x82\xac\xc5\x92",
         {ch('C'), ch('c'), ch('E'), ch('U'), ch('R'), ch('O'), ch('E')}},
        {"broken UTF-8 is dropped",
         "\xc3"
         "a\xbc\xff\xe2\x96"
         "b",
         {ch('a'), ch('b')}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(decode(c.bytes)), describe(c.keys)) << c.what;
    }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder decoder;
    decoder.feed("\x1b", kStart);
    // The deadline is optional, so the test must stop here if there is none, before it is
    // dereferenced.
    ASSERT_TRUE(decoder.deadline());
    EXPECT_EQ(*decoder.deadline(), kStart + KeyDecoder::kSequenceTimeout);
    // The limit is inclusive: 49 ms is still too early, and at 50 ms exactly the Esc counts.
    decoder.expire(kStart + milliseconds{49});
    EXPECT_FALSE(decoder.hasKey());
    decoder.expire(kStart + milliseconds{50});
    EXPECT_EQ(describe(drain(decoder)), describe({keys::kEsc}));
    EXPECT_FALSE(decoder.deadline());
}

TEST(KeyDecoder, AByteAfterTheTimeoutIsAKeyOfItsOwn) {
    KeyDecoder decoder;
    decoder.feed("\x1b", kStart);
    // There is no call to expire in between: feed itself must settle what is overdue before it
    // looks at the new byte, or this would become Alt-A.
    decoder.feed("a", kStart + kLong);
    EXPECT_EQ(describe(drain(decoder)), describe({keys::kEsc, ch('a')}));

    // Time can start over at kStart because the decoder has been drained and nothing is pending.
    // At 20 ms the letter is within the timeout and joins the Esc.
    decoder.feed("\x1b", kStart);
    decoder.feed("a", kStart + milliseconds{20});
    EXPECT_EQ(describe(drain(decoder)), describe({Key::alt('A')}));
}

TEST(KeyDecoder, CutShortSequencesEndAtTheTimeout) {
    const Case cases[] = {
        {"Esc O alone is Alt-O", "\x1bO", {Key::alt('O')}},
        {"Esc [ alone is dropped", "\x1b[", {}},
        {"half a CSI is dropped", "\x1b[1;5", {}},
        {"half a UTF-8 character is dropped", "\xe2\x96", {}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        decoder.feed(c.bytes, kStart);
        // While the sequence could still be completed, no key may be given out.
        EXPECT_FALSE(decoder.hasKey()) << c.what;
        // The late z settles the unfinished sequence and must then come through as itself, not be
        // swallowed with it.
        decoder.feed("z", kStart + kLong);
        auto expected = c.keys;
        expected.push_back(ch('z'));
        EXPECT_EQ(describe(drain(decoder)), describe(expected)) << c.what;
    }
}

TEST(KeyDecoder, SequencesArrivingInPiecesAreJoined) {
    const std::vector<std::string> pieces[] = {
        {"\x1b", "[", "1", ";", "5", "C"},
        {"\x1b[1;", "5C"},
        {"\x1b", "[1;5C"},
    };
    // In the longest split the sixth piece arrives 150 ms after the first, three times the
    // timeout, so the wait must be counted from the latest byte and not from the Esc.
    for (const auto& split : pieces) {
        KeyDecoder decoder;
        auto at = kStart;
        for (const auto& piece : split) {
            decoder.feed(piece, at);
            at += milliseconds{30};  // each gap within the timeout, the whole beyond it
        }
        decoder.expire(at + kLong);
        EXPECT_EQ(describe(drain(decoder)), describe({keys::kCtrlRight})) << split.size();
    }
    // The halves of a UTF-8 character are joined in the same way: 0xC3 0xBC is U+00FC, byte 129.
    KeyDecoder decoder;
    decoder.feed("\xc3", kStart);
    decoder.feed("\xbc", kStart + milliseconds{30});
    EXPECT_EQ(describe(drain(decoder)), describe({ch(129)}));
}

// Alt with the eighth bit set (xterm's default) arrives as a character of 0xE1
// to 0xFA in UTF-8, or as that byte alone: an Alt letter while commands are
// read, the character (or nothing) while a line is typed.
TEST(KeyDecoder, EightBitAltLettersAreAltOnlyOutsideALine) {
    // One input with the keys expected under each reading.
    struct EightBitCase {
        const char* what;
        std::string bytes;
        std::vector<Key> commands;
        std::vector<Key> line;
    };
    // Taking the eighth bit off gives the letter: 0xE1 becomes 0x61, a, and 0xC9 becomes 0x49, I.
    // 0xE0, 0xFB and 0xFC lie just outside the letters, so as UTF-8 they stay characters under
    // both readings. A byte such as 0xE1 can also begin a UTF-8 character, so it counts as Alt
    // only once no continuation byte follows.
    const EightBitCase cases[] = {
        {"a, x and z as UTF-8",
         "\xc3\xa1\xc3\xb8\xc3\xba",
         {Key::alt('A'), Key::alt('X'), Key::alt('Z')},
         // In a line, the o with a stroke, which CP437 lacks, types its plain form.
         {ch(160), ch('o'), ch(163)}},
        {"as bytes, lead bytes and others",
         "\xf8\xe1"
         "a\xe8",
         {Key::alt('X'), Key::alt('A'), ch('a'), Key::alt('H')},
         {ch('a')}},
        {"two leads in a row", "\xe1\xe1", {Key::alt('A'), Key::alt('A')}, {}},
        {"with Shift or Caps Lock, as UTF-8 and as bytes",
         "\xc3\x89\xc3\x98\xd8\xc1",
         {Key::alt('I'), Key::alt('X'), Key::alt('X'), Key::alt('A')},
         {ch(144), ch('O')}},
        {"characters outside the letters' range",
         "\xc3\xbc\xc3\xa0\xc3\xbb\xfb",
         {ch(129), ch(133), ch(150)},
         {ch(129), ch(133), ch(150)}},
        {"a character cut short after its first continuation",
         "\xe2\x96"
         "b",
         {ch('b')},
         {ch('b')}},
    };
    for (const auto& c : cases) {
        for (KeyReading reading : {KeyReading::Commands, KeyReading::Line}) {
            KeyDecoder decoder;
            decoder.setReading(reading);
            decoder.feed(c.bytes, kStart);
            // This is enough for the commands reading too: a lead byte left at the end, like 0xE8
            // here, does not get the longer wait that Esc has.
            decoder.expire(kStart + kLong);
            const auto& expected = reading == KeyReading::Commands ? c.commands : c.line;
            EXPECT_EQ(describe(drain(decoder)), describe(expected))
                << c.what << (reading == KeyReading::Commands ? " (commands)" : " (line)");
        }
    }
}

// A key decoded ahead is taken as the reading is when it is taken: what is
// typed ahead into a field stays what it is.
TEST(KeyDecoder, KeysTypedAheadTakeTheMeaningOfTheirReading) {
    // Three characters are fed at once but only the first is taken as a command. The second and
    // third are the same bytes, 0xC3 0xA9, which would be Alt-I for commands and must be 130 after
    // the switch.
    KeyDecoder decoder;
    decoder.setReading(KeyReading::Commands);
    decoder.feed("\xc3\xa1\xc3\xa9\xc3\xa9", kStart);
    EXPECT_EQ(decoder.next(), Key::alt('A'));
    decoder.setReading(KeyReading::Line);
    EXPECT_EQ(describe(drain(decoder)), describe({ch(130), ch(130)}));

    // A lone byte is no character of a line, and is passed over.
    decoder.setReading(KeyReading::Commands);
    decoder.feed("\xf8", kStart);
    decoder.setReading(KeyReading::Line);
    // hasKey has to follow the reading as next does, or a caller would be promised a key that
    // never comes.
    EXPECT_FALSE(decoder.hasKey());
    EXPECT_EQ(describe(drain(decoder)), "");
}

TEST(KeyDecoder, WhileCommandsAreReadEscWaitsHalfASecondForALetter) {
    // Past the 50 ms of a sequence, but short of the half second that Esc waits for a letter.
    const milliseconds kAfter{300};
    // After such a pause only a letter still joins the Esc. A bracket no longer begins a sequence,
    // so "[A" is three keys with the Esc and not the Up arrow, while a second Esc starts a
    // sequence of its own.
    const Case cases[] = {
        {"a letter", "x", {Key::alt('X')}},
        {"O, which begins a sequence when sent at once", "O", {Key::alt('O')}},
        {"a bracket", "[A", {keys::kEsc, ch('['), ch('A')}},
        {"a digit", "1", {keys::kEsc, ch('1')}},
        {"an arrow key", "\x1b[A", {keys::kEsc, keys::kUp}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        decoder.setReading(KeyReading::Commands);
        decoder.feed("\x1b", kStart);
        decoder.expire(kStart + kAfter);
        // The Esc must still be held back here, or the letter fed next could not become an Alt
        // key.
        EXPECT_FALSE(decoder.hasKey()) << c.what;
        decoder.feed(c.bytes, kStart + kAfter);
        decoder.expire(kStart + kAfter + kLong);
        EXPECT_EQ(describe(drain(decoder)), describe(c.keys)) << c.what;
    }

    KeyDecoder decoder;
    decoder.setReading(KeyReading::Commands);
    decoder.feed("\x1b", kStart);
    EXPECT_EQ(*decoder.deadline(), kStart + KeyDecoder::kAltEscapeTimeout);
    // A letter that arrives exactly at the limit is too late: the Esc has already become a key.
    decoder.feed("x", kStart + KeyDecoder::kAltEscapeTimeout);
    EXPECT_EQ(describe(drain(decoder)), describe({keys::kEsc, ch('x')}));

    // In a line Esc stays quick: Esc, then the letter.
    decoder.setReading(KeyReading::Line);
    // The same decoder is used again, so the switch of reading alone must shorten the wait: 300 ms
    // is now too long for Alt-X.
    decoder.feed("\x1b", kStart);
    decoder.feed("x", kStart + kAfter);
    EXPECT_EQ(describe(drain(decoder)), describe({keys::kEsc, ch('x')}));
}

// A single-byte character set (here Latin-1): each byte is its character,
// and the letters' range is Alt while commands are read.
TEST(KeyDecoder, BytesOfASingleByteCharacterSet) {
    // Entry i stands for byte 0x80 + i. Latin-1 characters have the same numbers as their bytes,
    // so the table simply counts up from 0x80.
    std::array<char32_t, 128> latin1{};
    for (std::size_t i = 0; i < latin1.size(); ++i) latin1[i] = static_cast<char32_t>(0x80 + i);
    for (KeyReading reading : {KeyReading::Commands, KeyReading::Line}) {
        KeyDecoder decoder;
        decoder.setSingleByteCharacters(latin1);
        decoder.setReading(reading);
        // Five bytes give four keys, because CP437 has no byte for the currency sign 0xA4 and it
        // is dropped. 0xFC and 0xE0 are outside the letters' range and stay 129 and 133 under both
        // readings.
        decoder.feed("\xfc\xe9\xc9\xa4\xe0", kStart);
        bool line = reading == KeyReading::Line;
        std::vector<Key> expected = {ch(129), line ? ch(130) : Key::alt('I'),
                                     line ? ch(144) : Key::alt('I'), ch(133)};
        EXPECT_EQ(describe(drain(decoder)), describe(expected));
        // 0xE0 would begin a longer character in UTF-8; here each byte is complete, so nothing may
        // be left waiting.
        EXPECT_FALSE(decoder.deadline());
        // Letters CP437 lacks type their plain form, an Alt letter still Alt.
        decoder.feed("\xc3\xde", kStart);
        // 0xC3 without its eighth bit is 0x43, hence Alt-C for commands, and A with its tilde
        // dropped in a line. 0xDE is beyond the letters and types T and H under both.
        expected = {line ? ch('A') : Key::alt('C'), ch('T'), ch('H')};
        EXPECT_EQ(describe(drain(decoder)), describe(expected));
    }
}

TEST(KeyDecoder, RandomInputDecodesTheSameInPiecesIntoPcKeys) {
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(437);
    // Half the bytes from those that sequences are made of, half anything.
    const std::string common = "\x1b\x1b[[OO;0123456789~ABCDFHPZa\r\x7f\xc3\xbc\xe2\x96\x91";
    for (int run = 0; run < 3000; ++run) {
        // Lengths run from 1 to 40. The first byte only chooses the piece size, so at most 39
        // bytes are decoded.
        std::string input(1 + random() % 40, '\0');
        for (auto& byte : input) {
            // Purely random bytes would seldom form a sequence. Esc, the bracket and O stand twice
            // in the common set to come up more often.
            byte = random() % 2 ? common[random() % common.size()] : static_cast<char>(random());
        }
        // Stops at the first failing input and prints it with its unprintable bytes escaped, ready
        // to be copied into a case.
        ASSERT_TRUE(test::keyDecoderHolds(input)) << ::testing::PrintToString(input);
    }
}

}  // namespace
}  // namespace quendle::platform
