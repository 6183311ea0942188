/*
 * Fills a card's bytes or one field with spaces before copying text in, so nothing of a longer old
 * value remains.
 */
#include "cardfile/card_record.h"

#include <algorithm>

namespace quendle::cardfile {

CardRecord::CardRecord(std::string_view raw) {
    setBytes(raw);
}

// `raw` must not view this record's own bytes: the fill blanks them before the copy.
void CardRecord::setBytes(std::string_view raw) {
    bytes_.fill(' ');
    std::copy_n(raw.begin(), std::min(raw.size(), kRecordSize), bytes_.begin());
}

void CardRecord::setField(Field f, std::string_view text) {
    auto [offset, width] = layoutOf(f);
    auto* start = bytes_.data() + offset;
    std::fill_n(start, width, ' ');
    std::copy_n(text.begin(), std::min(text.size(), width), start);
}

// The result points into the caller's text and must not outlive it.
std::string_view trimTrailingSpaces(std::string_view text) {
    auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace quendle::cardfile
