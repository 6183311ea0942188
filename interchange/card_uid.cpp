/*
 * Turns a card's name and occurrence number into a UUID-shaped text that depends on nothing else,
 * so the same pair gives the same text on every run. Both are mixed into two 64-bit halves, laid
 * out as sixteen bytes and written in lower-case hex.
 */
#include "interchange/card_uid.h"

#include <array>
#include <cstdint>

#include "interchange/text_scan.h"

namespace quendle::interchange {

namespace {

// Spreads every bit of `x` over the result (splitmix64's finish).
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

std::string cardUid(std::string_view name, std::size_t occurrence) {
    // The occurrence tells cards of one name apart; it is mixed first so that 0 and 1 differ in
    // many bits, not one.
    const std::uint64_t high = mix(fnv1a(name) ^ mix(occurrence));
    const std::uint64_t low = mix(high);
    std::array<unsigned char, 16> bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(high >> (56 - 8 * i));
        bytes[static_cast<std::size_t>(8 + i)] = static_cast<unsigned char>(low >> (56 - 8 * i));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x80);  // version 8
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC variant
    constexpr char kHex[] = "0123456789abcdef";
    std::string uid;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) uid += '-';
        uid += kHex[bytes[i] >> 4];
        uid += kHex[bytes[i] & 0x0F];
    }
    return uid;
}

}  // namespace quendle::interchange
