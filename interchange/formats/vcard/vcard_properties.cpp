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

constexpr auto kKeys = [] {
    std::array<std::uint64_t, kRows.size()> keys{};
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        keys[i] = kRows[i].name.size() <= 8 ? key(kRows[i].name) : 0;
    }
    return keys;
}();

}  // namespace

std::span<const VcardPropertyRow> vcardProperties() {
    return kRows;
}

VcardProperty vcardPropertyNamed(std::string_view name) {
    if (name.size() <= 8) {
        const std::uint64_t k = key(name);
        for (std::size_t i = 0; i < kRows.size(); ++i) {
            if (kKeys[i] == k && kRows[i].name.size() == name.size()) return kRows[i].property;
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

bool isGivenByCard(std::string_view name) {
    const auto& row = vcardPropertyRow(vcardPropertyNamed(name));
    return row.role == R::Frame || row.role == R::Field;
}

}  // namespace quendle::interchange
