#include "interchange/card_uid.h"

#include <array>
#include <cstdint>

namespace quendle::interchange {

namespace {

std::uint64_t fnv1a(std::string_view bytes, std::size_t occurrence, std::uint64_t seed) {
    std::uint64_t hash = seed;
    auto mix = [&](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001B3ULL;
    };
    for (unsigned char byte : bytes) mix(byte);
    for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(occurrence >> (8 * i)));
    return hash;
}

}  // namespace

std::string cardUid(std::string_view name, std::size_t occurrence) {
    const std::uint64_t high = fnv1a(name, occurrence, 0xCBF29CE484222325ULL);
    const std::uint64_t low = fnv1a(name, occurrence, 0x84222325CBF29CE4ULL);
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
