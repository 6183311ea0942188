// Trailing white space as C's isspace() knows it in the "C" locale.
#pragma once

#include <string_view>

namespace quendle::maint {

// Space, tab, line feed, vertical tab, form feed and carriage return removed
// from the end.
constexpr std::string_view trimTrailingWhiteSpace(std::string_view text) {
    std::size_t end = text.find_last_not_of(" \t\n\v\f\r");
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace quendle::maint
