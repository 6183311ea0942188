/*
 * Follows the print head through a stream of printer bytes. feed() sends each byte to control(),
 * escape() or print(); print() gathers neighbouring characters of one style into run_, and
 * flushRun() passes them to the sink before the line, page or style changes. The escape state,
 * styles and position last between calls of feed(), so a sequence may be split across blocks.
 * finish() must come last, to send what is still held.
 */
#include "platform/pages/print_layout.h"

namespace quendle::platform {

namespace {

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kCondensedOn = 0x0F;
constexpr std::uint8_t kCondensedOff = 0x12;
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kDelete = 0x7F;

constexpr int kPicaWidth = kUnitsPerInch / 10;
constexpr int kCondensedWidth = 7;
// The carriage takes 80 columns at 10 to the inch; a character past its end
// goes to the start of the next line, as the printer's automatic line feed
// at the right margin puts it.
constexpr int kCarriageWidth = 8 * kUnitsPerInch;

}  // namespace

PrintLayout::PrintLayout(int linesPerPage, PageSink& sink)
    : linesPerPage_(linesPerPage), sink_(sink) {}

void PrintLayout::feed(std::string_view bytes) {
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        if (escape_ != Escape::None) {
            escape(byte);
        } else if (byte < 0x20 || byte == kDelete) {
            control(byte);
        } else {
            print(byte);
        }
    }
}

void PrintLayout::control(std::uint8_t byte) {
    switch (byte) {
        case kCarriageReturn:
            // The line stays the same, so text after a bare carriage return prints over what is
            // there; the flush keeps it from joining the old run.
            flushRun();
            position_ = 0;
            break;
        case kLineFeed:
            lineFeed();
            break;
        case kFormFeed:
            formFeed();
            break;
        case kCondensedOn:
        case kCondensedOff:
            condensed_ = byte == kCondensedOn;
            break;
        case kEscape:
            escape_ = Escape::Code;
            break;
        default:
            ++skipped_;
    }
}

void PrintLayout::escape(std::uint8_t byte) {
    if (escape_ == Escape::Parameter) {  // the n of ESC U n: unidirectional printing
        escape_ = Escape::None;
        return;
    }
    escape_ = Escape::None;
    switch (byte) {
        case 'E':
        case 'F':
            emphasized_ = byte == 'E';
            break;
        case 'G':
        case 'H':
            doubleStrike_ = byte == 'G';
            break;
        case 'U':
            escape_ = Escape::Parameter;
            break;
        default:
            ++skipped_;
    }
}

void PrintLayout::print(std::uint8_t byte) {
    // The carriage is 960 units wide: the 80th character at 12 units ends at exactly 960 and fits,
    // and the 81st goes to the next line. Condensed, 137 fit, ending at 959.
    if (position_ + advance() > kCarriageWidth) {
        lineFeed();
        position_ = 0;
    }
    bool bold = emphasized_ || doubleStrike_;
    if (!run_.text.empty() && (run_.bold != bold || run_.condensed != condensed_)) flushRun();
    if (run_.text.empty()) {
        run_.line = line_;
        run_.position = position_;
        run_.bold = bold;
        run_.condensed = condensed_;
    }
    run_.text += static_cast<char>(byte);
    position_ += advance();
    pageTouched_ = true;
}

// position_ stays, so a bare line feed goes straight down. On a page of 66 lines the 66th feed
// ends the page and clears pageTouched_, so finish() adds no blank page after it.
void PrintLayout::lineFeed() {
    flushRun();
    pageTouched_ = true;
    if (++line_ < linesPerPage_) return;
    sink_.endPage();
    line_ = 0;
    pageTouched_ = false;
}

void PrintLayout::formFeed() {
    flushRun();
    sink_.endPage();
    line_ = 0;
    position_ = 0;
    pageTouched_ = false;
}

void PrintLayout::finish() {
    flushRun();
    if (pageTouched_) formFeed();
}

void PrintLayout::flushRun() {
    if (run_.text.empty()) return;
    sink_.run(run_);
    // print() sets the other fields anew when the next run starts.
    run_.text.clear();
}

int PrintLayout::advance() const {
    return condensed_ ? kCondensedWidth : kPicaWidth;
}

}  // namespace quendle::platform
