#include "platform/screen/transliteration.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quendle::platform {

namespace {

// kCodePoints (ascending), kEnds (where each form ends in kForms) and kForms.
#include "platform/screen/transliteration_table.inc"

static_assert(std::size(kCodePoints) == std::size(kEnds));

}  // namespace

std::string_view asciiFormOf(char32_t c) {
    const auto* at = std::lower_bound(std::begin(kCodePoints), std::end(kCodePoints), c);
    if (at == std::end(kCodePoints) || *at != c) return {};
    const auto i = static_cast<std::size_t>(at - std::begin(kCodePoints));
    const std::uint32_t begin = i == 0 ? 0 : kEnds[i - 1];
    return std::string_view(kForms + begin, kEnds[i] - begin);
}

}  // namespace quendle::platform
