// Printer output laid out as a dot-matrix printer on continuous stock lays
// it: 10 characters and 6 lines to the inch, condensed print at 120/7
// characters to the inch, emphasized and double-strike as bold. The bytes go
// in as they come; pages of positioned runs of text come out, one page at a
// time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quendle::platform {

// Horizontal positions count in 1/120 inch: a character is 12 wide, 7 when
// condensed.
inline constexpr int kUnitsPerInch = 120;
inline constexpr int kLinesPerInch = 6;

struct PrintRun {
    int line;      // from 0 at the top of the page
    int position;  // of the first character, from 0 at column 1
    bool bold;
    bool condensed;
    std::string text;  // CP437 characters, no control codes

    bool operator==(const PrintRun&) const = default;
};

// Where the pages go.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void run(const PrintRun& run) = 0;
    // The page with every run since the last one is done.
    virtual void endPage() = 0;
};

class PrintLayout {
public:
    PrintLayout(int linesPerPage, PageSink& sink);

    void feed(std::string_view bytes);
    // Ends the last page when anything was printed or fed on it.
    void finish();
    // Control codes skipped as unknown: an escape and the byte after it count
    // as one.
    std::int64_t skippedCodes() const { return skipped_; }

private:
    enum class Escape { None, Code, Parameter };

    void control(std::uint8_t byte);
    void escape(std::uint8_t byte);
    void print(std::uint8_t byte);
    void lineFeed();
    void formFeed();
    void flushRun();
    int advance() const;

    int linesPerPage_;
    PageSink& sink_;
    Escape escape_ = Escape::None;
    bool emphasized_ = false;
    bool doubleStrike_ = false;
    bool condensed_ = false;
    int line_ = 0;
    int position_ = 0;
    bool pageTouched_ = false;
    PrintRun run_{};
    std::int64_t skipped_ = 0;
};

}  // namespace quendle::platform
