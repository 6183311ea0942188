// Small pieces of text work on the readers' hot paths. (The standard
// library's find_first_of calls memchr once for each byte, which dominates
// there.)
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace word {

// Eight bytes at a time: each has a byte's worth of these in every lane.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t load(const char* at) {
    std::uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
}
// The high bit of each lane that is zero (or, past a lane that is, may be
// set falsely; callers then look byte by byte).
inline std::uint64_t zeroLanes(std::uint64_t w) {
    return (w - kOnes) & ~w & kHighBits;
}
inline std::uint64_t lanesEqual(std::uint64_t w, char c) {
    return zeroLanes(w ^ (kOnes * static_cast<unsigned char>(c)));
}

}  // namespace word

// The position of the first `a` or `b` in `text`, or npos.
inline std::size_t findEither(std::string_view text, char a, char b) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time where the machine compares them at once.
    const __m128i wantA = _mm_set1_epi8(a);
    const __m128i wantB = _mm_set1_epi8(b);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, wantA), _mm_cmpeq_epi8(w, wantB)));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(hits));
    }
#endif
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t w = word::load(text.data() + i);
        if (word::lanesEqual(w, a) | word::lanesEqual(w, b)) break;
    }
    for (; i < text.size(); ++i) {
        if (text[i] == a || text[i] == b) return i;
    }
    return std::string_view::npos;
}

// Whether every byte of `text` is printable ASCII, 0x20 to 0x7E.
inline bool allPrintableAscii(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        const std::uint64_t w = word::load(text.data() + i);
        // A high bit, a byte below 0x20, or 0x7F.
        if ((w & word::kHighBits) | ((w - word::kOnes * 0x20) & ~w & word::kHighBits) |
            word::lanesEqual(w, 0x7F)) {
            break;
        }
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F) return false;
    }
    return true;
}

// `text` without the UTF-8 byte order mark it may begin with.
inline std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

// FNV-1a of `bytes`: quick, and the same in every build and run, so that it
// may be stored.
inline std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

// Whether `text` holds nothing but blanks and tabs.
inline bool isBlank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

// `text` without the blanks and tabs at either end.
inline std::string_view trimmedBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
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

// Whether `a` and `b` are the same but for the case of ASCII letters.
inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace quendle::interchange
