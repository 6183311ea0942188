// Small scans over text on the readers' hot paths. (The standard library's
// find_first_of calls memchr once for each byte, which dominates there.)
#pragma once

#include <cstddef>
#include <string_view>

namespace quendle::interchange {

// The position of the first byte of `text` that is one of `set`, or npos.
inline std::size_t findAny(std::string_view text, std::string_view set) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        for (char c : set) {
            if (text[i] == c) return i;
        }
    }
    return std::string_view::npos;
}

// Whether `text` holds nothing but blanks and tabs.
inline bool isBlank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

}  // namespace quendle::interchange
