// The dot-matrix layout of printer bytes: where each run of text lands, in
// which print, on which page, and which codes are skipped.
#include "platform/pages/print_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quendle::platform {

// GoogleTest finds this through the namespace of PrintRun, so it stands outside the unnamed one.
void PrintTo(const PrintRun& run, std::ostream* os) {
    *os << "{line " << run.line << ", at " << run.position << (run.bold ? ", bold" : "")
        << (run.condensed ? ", condensed" : "") << ", \"" << run.text << "\"}";
}

namespace {

using Page = std::vector<PrintRun>;

class PageRecorder : public PageSink {
public:
    void run(const PrintRun& run) override { current_.push_back(run); }
    // Runs gather in current_ until the page ends, so a page that is never ended does not appear
    // in pages, and one without runs appears as an empty list.
    void endPage() override {
        pages.push_back(current_);
        current_.clear();
    }
    std::vector<Page> pages;

private:
    Page current_;
};

PrintRun plain(int line, int position, std::string text) {
    return {line, position, false, false, std::move(text)};
}
PrintRun bold(int line, int position, std::string text) {
    return {line, position, true, false, std::move(text)};
}
PrintRun condensed(int line, int position, std::string text) {
    return {line, position, false, true, std::move(text)};
}

struct LayoutCase {
    const char* what;
    std::string bytes;
    std::vector<Page> pages;
    std::int64_t skipped = 0;
};

// So few lines let a case reach the end of a page with three line feeds.
constexpr int kLines = 3;

class PrintLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrintLayoutTest, LaysOutPages) {
    const LayoutCase& c = GetParam();
    PageRecorder pages;
    PrintLayout layout(kLines, pages);
    // Fed a byte at a time, so no code may depend on arriving in one piece.
    for (char byte : c.bytes) layout.feed(std::string(1, byte));
    // Ends a page still in progress, as in the cases without a form feed; the pages are complete
    // only after this.
    layout.finish();
    EXPECT_EQ(pages.pages, c.pages);
    EXPECT_EQ(layout.skippedCodes(), c.skipped);
}

// Positions count units, 12 to a pica character and 7 to a condensed one: after A at 0, BC starts
// at 12 and D at 12 + 2 * 7 = 26. Literals are split after some codes because a hex escape would
// swallow a following letter such as B as another digit. The case of unknown codes gives its
// length, 7, since the NUL inside would end the string early; its 4 skipped codes are 07, 00, 7F
// and the escape with its @.
const LayoutCase kCases[] = {
    {"lines at pica width", "AB\r\n  C\r\n", {{plain(0, 0, "AB"), plain(1, 0, "  C")}}},
    {"line feed alone keeps the column", "AB\nC", {{plain(0, 0, "AB"), plain(1, 24, "C")}}},
    {"carriage return prints over the line", "AB\rC", {{plain(0, 0, "AB"), plain(0, 0, "C")}}},
    {"condensed is 7 units wide, and back at pica",
     "A\x0f"
     "BC\x12"
     "D",
     {{plain(0, 0, "A"), condensed(0, 12, "BC"), plain(0, 26, "D")}}},
    {"emphasized and double-strike are bold, each with its own off",
     "\x1b"
     "EA\x1b"
     "GB\x1b"
     "FC\x1bHD",
     {{bold(0, 0, "ABC"), plain(0, 36, "D")}}},
    {"ESC U takes one byte whatever it is",
     "\x1bUEA\x1bU\x01"
     "B",
     {{plain(0, 0, "AB")}}},
    {"lines run on to the next page",
     "1\r\n2\r\n3\r\n4\r\n",
     {{plain(0, 0, "1"), plain(1, 0, "2"), plain(2, 0, "3")}, {plain(0, 0, "4")}}},
    {"a page filled to the last line makes no empty page after it",
     "1\r\n2\r\n3\r\n",
     {{plain(0, 0, "1"), plain(1, 0, "2"), plain(2, 0, "3")}}},
    {"line feeds alone make a blank page", "\r\n", {{}}},
    {"form feed starts a new page at its top line",
     "A\fB",
     {{plain(0, 0, "A")}, {plain(0, 0, "B")}}},
    {"form feed at the top of a page feeds it out blank", "\fA", {{}, {plain(0, 0, "A")}}},
    {"print modes alone print nothing",
     "\x1bU\x01\x1b"
     "E\x1bG",
     {}},
    {"unknown codes are skipped, an escape and its byte as one",
     std::string("A\x07\x00\x7f\x1b@B", 7),
     {{plain(0, 0, "AB")}},
     4},
    {"CP437 characters above 127 print, 255 too",
     "\xc9\xcd\xbb\x82\xff",
     {{plain(0, 0, "\xc9\xcd\xbb\x82\xff")}}},
    {"past column 80 the next line begins",
     std::string(80, 'x') + "y",
     {{plain(0, 0, std::string(80, 'x')), plain(1, 0, "y")}}},
};

// GoogleTest takes only letters, digits and underscores in a test name, so the other characters of
// the description become underscores. Two descriptions must not turn into the same name.
INSTANTIATE_TEST_SUITE_P(Cases, PrintLayoutTest, ::testing::ValuesIn(kCases), [](const auto& c) {
    std::string name = c.param.what;
    for (char& ch : name) {
        // The cast matters because isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

}  // namespace
}  // namespace quendle::platform
