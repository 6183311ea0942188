// What poppler's tools read in a PDF: its pages, text, runs of text with
// their places and weights, and fonts.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quendle::test {

// pdfinfo's "Pages:" and "Page size:" (e.g. "252 x 72 pts").
int pdfPageCount(const std::filesystem::path& pdf);
std::string pdfPageSize(const std::filesystem::path& pdf);

// pdftotext -layout of page `page` (from 1), characters 7.2 points (a tenth
// of an inch) wide, trailing blanks dropped. Blank lines above the first
// line of text and below the last are not there: see PdfWord::line().
std::vector<std::string> pdfLines(const std::filesystem::path& pdf, int page);

// Runs of text in one weight as pdftohtml joins them, in reading order.
struct PdfRun {
    bool bold;
    std::string text;  // UTF-8

    bool operator==(const PdfRun&) const = default;
};
std::vector<PdfRun> pdfRuns(const std::filesystem::path& pdf, int page);

// A word's box as pdftotext -bbox finds it, in points from the top left.
struct PdfWord {
    double left;
    double top;
    double right;
    double bottom;
    std::string text;

    // The line it stands on, from 0 at the top, at six lines to the inch.
    int line() const;
};
std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf, int page);

// pdffonts' table, one line a font, without its heading.
std::vector<std::string> pdfFonts(const std::filesystem::path& pdf);

}  // namespace quendle::test
