#include "interchange/formats/vcard/card_uid.h"

#include <array>
#include <cstdint>
#include <random>

#include "interchange/text/text_scan.h"

namespace quendle::interchange {

namespace {

using UuidBytes = std::array<std::uint8_t, 16>;

// Spreads every bit of `x` over the result (splitmix64's finish).
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// `bytes` marked with `version` and the RFC variant, in the usual hex form.
std::string uuidText(UuidBytes bytes, unsigned version) {
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | (version << 4));
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    constexpr char kHex[] = "0123456789abcdef";
    // Written in place: the string is made once, its 36 bytes within its own room.
    std::string uid(36, '-');
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
        uid[at++] = kHex[bytes[i] >> 4];
        uid[at++] = kHex[bytes[i] & 0x0F];
    }
    return uid;
}

}  // namespace

std::string cardUid(std::string_view name, std::size_t occurrence) {
    const std::uint64_t high = mix(fnv1a(name) ^ mix(occurrence));
    const std::uint64_t low = mix(high);
    UuidBytes bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
        bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
    return uuidText(bytes, 8);
}

std::string randomUuid() {
    // The device seeds a generator once: asked for every UUID it took most of
    // a first sync's time (a hardware source can be slow, on a virtual machine
    // above all), and a UUID needs to be unique, not secret.
    static std::mt19937_64 random = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(),
                           device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    UuidBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = random();
        for (std::size_t k = 0; k < 8; ++k)
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    return uuidText(bytes, 4);
}

}  // namespace quendle::interchange
