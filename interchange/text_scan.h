// Small pieces of text work on the readers' hot paths. (The standard
// library's find_first_of calls memchr once for each byte, which dominates
// there.)
#pragma once

#include <cstddef>
#include <string>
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

// `first` and `second` joined by `between` into `out`, or the one that is
// not blank alone ("Family, Given", or just one of them).
inline void joinPresent(std::string& out, std::string_view first, std::string_view second,
                        std::string_view between) {
    if (isBlank(first)) {
        out.assign(second);
    } else if (isBlank(second)) {
        out.assign(first);
    } else {
        out.assign(first);
        (out += between) += second;
    }
}

}  // namespace quendle::interchange
