/*
 * Fits a telephone number to its field by trying the mildest change first: trailing spaces go,
 * then separators, and if that is still too long the caller gets no number at all. The bare length
 * is counted before a string is built, so a number that cannot fit costs no copy.
 */
#include "cardfile/phone_number.h"

#include <algorithm>

#include "cardfile/card_record.h"

namespace quendle::cardfile {

static_assert(kPhoneWidth == widthOf(Field::Phone1) && kPhoneWidth == widthOf(Field::Phone2));

bool isPhoneSeparator(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '-':
        case '.':
        case '/':
        case '(':
        case ')':
        case '[':
        case ']':
            return true;
        default:
            return false;
    }
}

std::size_t lengthWithoutSeparators(std::string_view number) {
    return static_cast<std::size_t>(
        std::count_if(number.begin(), number.end(), [](char c) { return !isPhoneSeparator(c); }));
}

std::string withoutSeparators(std::string_view number) {
    std::string out;
    out.reserve(number.size());
    for (char c : number) {
        if (!isPhoneSeparator(c)) out += c;
    }
    return out;
}

std::optional<std::string> phoneThatFits(std::string_view number) {
    number = trimTrailingSpaces(number);
    if (number.size() <= kPhoneWidth) return std::string(number);
    // "(12345) 678-9012" has 16 characters, too many for 14, but 12 without its separators.
    if (lengthWithoutSeparators(number) <= kPhoneWidth) return withoutSeparators(number);
    return std::nullopt;
}

}  // namespace quendle::cardfile
