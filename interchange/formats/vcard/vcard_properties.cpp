#include "interchange/formats/vcard/vcard_properties.h"

#include <array>
#include <cstdint>

namespace quendle::interchange {

namespace {

using P = VcardProperty;
using R = PropertyRole;

constexpr std::array<VcardPropertyRow, 15> kRows{{
    {P::Begin, "BEGIN", R::Frame},
    {P::End, "END", R::Frame},
    {P::Version, "VERSION", R::Frame},
    {P::ProductId, "PRODID", R::Frame},
    {P::Uid, "UID", R::Frame},
    {P::Revision, "REV", R::Frame},
    {P::FormattedName, "FN", R::Field},
    {P::Name, "N", R::Field},
    {P::Address, "ADR", R::Field},
    {P::Phone, "TEL", R::Field},
    {P::Note, "NOTE", R::Field},
    {P::Kind, "KIND", R::Consulted},
    {P::ShowAs, "X-ABSHOWAS", R::Consulted},
    {P::Organisation, "ORG", R::Consulted},
    {P::Email, "EMAIL", R::Consulted},
}};

constexpr bool inEnumOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (static_cast<std::size_t>(kRows[i].property) != i) return false;
    }
    return true;
}
static_assert(inEnumOrder(), "a row's place is its property's number");

constexpr VcardPropertyRow kOther{P::Other, "", R::NotKept};

constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A name of up to eight bytes as one number, its letters in capitals: every
// line of every card is looked up, so the look-up is one comparison a row.
constexpr std::uint64_t key(std::string_view name) {
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        k |= static_cast<std::uint64_t>(static_cast<unsigned char>(upper(name[i]))) << (8 * i);
    }
    return k;
}

constexpr bool sameName(std::string_view a, std::string_view capitals) {
    if (a.size() != capitals.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != capitals[i]) return false;
    }
    return true;
}

// The rows of names up to eight bytes, by their key: an open table four
// times as large as the rows, so that a look-up mostly reads one slot.
constexpr std::size_t kSlots = 64;
constexpr std::size_t slotOf(std::uint64_t k) {
    return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ULL) >> 58);
}
struct Slot {
    std::uint64_t key = 0;  // 0 for none: no name is empty
    std::uint8_t size = 0;
    std::uint8_t row = 0;
};
constexpr auto kTable = [] {
    std::array<Slot, kSlots> slots{};
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].name.size() > 8) continue;
        const std::uint64_t k = key(kRows[i].name);
        std::size_t at = slotOf(k);
        while (slots[at].key != 0) at = (at + 1) % kSlots;
        slots[at] = {k, static_cast<std::uint8_t>(kRows[i].name.size()),
                     static_cast<std::uint8_t>(i)};
    }
    return slots;
}();

}  // namespace

std::span<const VcardPropertyRow> vcardProperties() {
    return kRows;
}

VcardProperty vcardPropertyNamed(std::string_view name) {
    if (name.size() <= 8) {
        const std::uint64_t k = key(name);
        for (std::size_t at = slotOf(k); kTable[at].key != 0; at = (at + 1) % kSlots) {
            if (kTable[at].key == k && kTable[at].size == name.size()) {
                return kRows[kTable[at].row].property;
            }
        }
        return P::Other;
    }
    for (const auto& row : kRows) {
        if (sameName(name, row.name)) return row.property;
    }
    return P::Other;
}

const VcardPropertyRow& vcardPropertyRow(VcardProperty property) {
    const auto i = static_cast<std::size_t>(property);
    return i < kRows.size() ? kRows[i] : kOther;
}

bool isHeld(VcardProperty property) {
    return property != P::Other && property != P::ProductId && property != P::Revision;
}

}  // namespace quendle::interchange
