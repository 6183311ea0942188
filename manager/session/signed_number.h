// Numbers as the card manager writes them to the screen and the printer: a
// blank where a minus sign would stand, the digits, one trailing blank.
#pragma once

#include <cstdint>
#include <string>

namespace quendle::manager {

inline std::string signedNumber(std::int64_t n) {
    std::uint64_t magnitude =
        n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    return (n < 0 ? "-" : " ") + std::to_string(magnitude) + " ";
}

}  // namespace quendle::manager
