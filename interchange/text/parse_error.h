// Bad input to a reader, with the file and line where it was found.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quendle::interchange {

class ParseError : public std::runtime_error {
public:
    // `line` counts from 1; what() is "SOURCE:LINE: PROBLEM", or "SOURCE:
    // PROBLEM" for a line of 0, where the source keeps no lines.
    ParseError(std::string_view source, std::size_t line, std::string_view problem);

    const std::string& source() const { return source_; }
    const std::string& problem() const { return problem_; }
    std::size_t line() const { return line_; }

private:
    std::string source_;
    std::size_t line_;
    std::string problem_;
};

// What a reader does with a card it cannot read, when the reading is to go on
// after it; without one, the error is thrown.
using BadCard = std::function<void(const ParseError&)>;

// The problem of text that holds a NUL byte: a binary file, not text.
inline constexpr std::string_view kNotText = "binary data (a NUL byte), not text";

// The line, from 1, on which byte `offset` of `text` lies.
std::size_t lineAt(std::string_view text, std::size_t offset);

// Throws ParseError unless `text` is UTF-8 without NUL bytes (a NUL is taken
// for a binary file). `firstLine` is the line `text` starts on.
void requireUtf8(std::string_view text, std::string_view source, std::size_t firstLine = 1);

}  // namespace quendle::interchange
