// A large vCard file is read in parts side by side; what comes of it must be
// what one pass over the same bytes gives, line numbers and errors included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interchange/formats/vcard/vcard.h"
#include "interchange/text/parse_error.h"
#include "platform/os/ordered_work.h"
#include "tests/support/temp_dir.h"

namespace quendle::interchange {
namespace {

// Enough cards for many parts: some megabytes.
constexpr int kCards = 12000;

std::string card(int i, std::string_view end) {
    std::string e(end);
    return "BEGIN:VCARD" + e + "VERSION:3.0" + e + "FN:Chlo\xC3\xA9 Dubois " + std::to_string(i) +
           e + "N:Dubois;Chlo\xC3\xA9 " + std::to_string(i) + ";;;" + e + "ORG:Stark & Co" + e +
           "TEL;TYPE=CELL:+1 555 " + std::to_string(i % 10000) + e + "ADR;TYPE=HOME:;;" +
           std::to_string(i % 1000) + " Main Street;Springfield;IL;62701;USA" + e +
           "NOTE:Met at the fair\\, likes tea" + e + " call before noon" + e + "END:VCARD" + e;
}

// Phones' cards, CR LF.
std::string plainCards() {
    std::string text;
    for (int i = 0; i < kCards; ++i) text += card(i, "\r\n");
    return text;
}

// LF, CR CR LF and a lone CR, blank lines between some cards.
std::string mixedLineEnds() {
    std::string text;
    const char* ends[] = {"\n", "\r\r\n", "\r"};
    for (int i = 0; i < kCards; ++i) {
        text += card(i, ends[i % 3]);
        if (i % 7 == 0) text += "\r\n\n";
    }
    return text;
}

// After a megabyte of cards, every card holds two cards of its own, one
// right after the other, so that an "END:VCARD" line followed by a
// "BEGIN:VCARD" line is no card's end.
std::string cardsInCards() {
    std::string text;
    for (int i = 0; i < kCards / 3; ++i) text += card(i, "\r\n");
    for (int i = 0; i < kCards / 3; ++i) {
        const std::string inner = card(i, "\r\n");
        std::string outer = card(i + kCards, "\r\n");
        outer.insert(outer.size() - std::string_view("END:VCARD\r\n").size(), inner + inner);
        text += outer;
    }
    return text;
}

// Bad cards and stray text here and there, the first far into the file, and
// a last card without its end.
std::string badCards() {
    std::string text;
    for (int i = 0; i < kCards; ++i) {
        std::string one = card(i, "\r\n");
        if (i % 3000 == 2500) one.insert(one.find("ORG:"), "no colon here\r\n");
        if (i % 4000 == 3900) one.insert(one.find("ORG:"), "TEL:\xFF\r\n");
        if (i % 2000 == 1999) one += "stray text\r\nmore stray text\r\n";
        text += one;
    }
    return text + "BEGIN:VCARD\r\nFN:Cut Short\r\n";
}

// What a reading gives, one line an event.
std::vector<std::string> readingOf(ByteStream& in, bool skipBad) {
    std::vector<std::string> events;
    const BadCard report = [&](const ParseError& e) {
        events.push_back("bad " + std::string(e.what()));
    };
    try {
        streamVcards(
            in,
            [&](ImportedCard&& c) {
                std::string event = std::to_string(c.line) + " " + std::string(c.record.bytes());
                for (const auto& name : c.notKept) event += " " + name;
                for (const auto& remark : c.remarks) event += " " + remark;
                event += " " + std::to_string(c.counts.shortenedFields) + "/" +
                         std::to_string(c.counts.replacedCharacters) + "/" +
                         std::to_string(c.counts.propertiesNotKept);
                events.push_back(event);
            },
            skipBad ? &report : nullptr);
    } catch (const ParseError& e) {
        events.push_back("thrown " + std::string(e.what()));
    }
    return events;
}

TEST(VcardParts, AFileReadInPartsGivesWhatOnePassGives) {
    // One processor reads every file in one pass: nothing to compare.
    if (platform::processorsAtHand() < 2) GTEST_SKIP() << "one processor at hand";
    struct Case {
        const char* what;
        std::string text;
        bool skipBad;
    };
    const Case cases[] = {
        {"plain", plainCards(), false},
        {"mixed line ends", mixedLineEnds(), false},
        {"cards in cards", cardsInCards(), false},
        {"bad cards, skipped", badCards(), true},
        {"bad cards, not skipped", badCards(), false},
        {"byte order mark", "\xEF\xBB\xBF" + plainCards(), false},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        const auto path = dir / "contacts.vcf";
        test::writeFile(path, c.text);
        ByteStream file(path);
        ByteStream whole(c.text, path.string());
        const auto fromFile = readingOf(file, c.skipBad);
        const auto onePass = readingOf(whole, c.skipBad);
        ASSERT_GT(onePass.size(), 100u) << c.what;
        EXPECT_EQ(fromFile.size(), onePass.size()) << c.what;
        EXPECT_TRUE(fromFile == onePass) << c.what;
    }
    // The bad cards are where the test means them to be: reported, and the
    // first one ends a reading that does not skip them.
    ByteStream skipping(badCards(), "in.vcf");
    const auto events = readingOf(skipping, true);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.starts_with("bad "); }),
              4 + 3 + 6 + 1);
    ByteStream stopping(badCards(), "in.vcf");
    EXPECT_TRUE(readingOf(stopping, false).back().starts_with("thrown in.vcf:"));
}

}  // namespace
}  // namespace quendle::interchange
