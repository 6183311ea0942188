/*
 * Runs poppler's command line tools on a PDF and parses what they print. Each reader gets its text
 * through toolOutput, which throws when a tool fails, so a broken PDF is not mistaken for an empty
 * one. The text is then cut into lines; the run and word readers keep those that match a pattern
 * and undo their markup with unescaped.
 */
#include "tests/support/pdf_reading.h"

#include <cmath>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "tests/support/run_program.h"

namespace quendle::test {

namespace {

std::string toolOutput(std::vector<std::string> args) {
    ProgramRun run;
    run.args = std::move(args);
    ProgramResult result = runTool(run);
    if (result.status != 0) {
        throw std::runtime_error(run.args.front() + " failed: " + result.err);
    }
    return result.out;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The colon is part of the match, and the search for the value starts after it: "Pages:   3" is
// searched from position 6 and gives "3".
std::string infoField(const std::filesystem::path& pdf, const std::string& field) {
    for (const std::string& line : linesOf(toolOutput({"pdfinfo", pdf.string()}))) {
        if (line.rfind(field + ":", 0) == 0) {
            std::size_t value = line.find_first_not_of(' ', field.size() + 1);
            return line.substr(value);
        }
    }
    throw std::runtime_error("pdfinfo gave no " + field);
}

// Tags go first, while a literal "<b>" in the text is still escaped and so survives. "&amp;" is
// decoded last: "&amp;lt;" becomes "&lt;", where the other order would turn it into "<".
std::string unescaped(std::string text) {
    static const std::regex tags("</?[bi]>");
    text = std::regex_replace(text, tags, "");
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"},    {"&gt;", ">"},
                                                            {"&quot;", "\""}, {"&#39;", "'"},
                                                            {"&apos;", "'"},  {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;) {
            text.replace(at, std::string(entity).size(), plain);
        }
    }
    return text;
}

}  // namespace

int PdfWord::line() const {
    // A word's box reaches a little above its line, as the font's ascent does.
    return static_cast<int>(std::lround(top / 12));
}

int pdfPageCount(const std::filesystem::path& pdf) {
    return std::stoi(infoField(pdf, "Pages"));
}

std::string pdfPageSize(const std::filesystem::path& pdf) {
    return infoField(pdf, "Page size");
}

std::vector<std::string> pdfLines(const std::filesystem::path& pdf, int page) {
    std::string number = std::to_string(page);
    std::vector<std::string> lines = linesOf(toolOutput(
        {"pdftotext", "-layout", "-fixed", "7.2", "-f", number, "-l", number, pdf.string(), "-"}));
    for (std::string& line : lines) {
        // On a line of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
        // line is erased. The form feed that ends a page goes the same way, which lets the loop
        // below drop that line.
        line.erase(line.find_last_not_of(" \f") + 1);
        if (!line.empty() && line.front() == '\f') line.erase(0, 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<PdfRun> pdfRuns(const std::filesystem::path& pdf, int page) {
    std::string number = std::to_string(page);
    std::string xml = toolOutput({"pdftohtml", "-xml", "-stdout", "-i", "-zoom", "1", "-f", number,
                                  "-l", number, pdf.string()});
    static const std::regex text(R"re(<text [^>]*>(.*)</text>)re");
    std::vector<PdfRun> runs;
    for (const std::string& line : linesOf(xml)) {
        std::smatch m;
        if (!std::regex_match(line, m, text)) continue;
        // The weight is read from the raw match, since unescaped removes the tags. One bold part
        // makes the whole run bold.
        runs.push_back({m[1].str().find("<b>") != std::string::npos, unescaped(m[1])});
    }
    return runs;
}

std::vector<PdfWord> pdfWords(const std::filesystem::path& pdf, int page) {
    std::string number = std::to_string(page);
    std::string html =
        toolOutput({"pdftotext", "-bbox", "-f", number, "-l", number, pdf.string(), "-"});
    static const std::regex word(
        R"re(\s*<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*)</word>)re");
    std::vector<PdfWord> words;
    for (const std::string& line : linesOf(html)) {
        std::smatch m;
        // The pattern must cover the whole line, which passes over the page and document elements
        // around the words.
        if (!std::regex_match(line, m, word)) continue;
        words.push_back(
            {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), unescaped(m[5])});
    }
    return words;
}

std::vector<std::string> pdfFonts(const std::filesystem::path& pdf) {
    std::vector<std::string> lines = linesOf(toolOutput({"pdffonts", pdf.string()}));
    // The heading is two lines, the column names and a rule; the minimum keeps the erase within
    // shorter output.
    lines.erase(lines.begin(), lines.begin() + std::min<std::size_t>(2, lines.size()));
    return lines;
}

}  // namespace quendle::test
