// One card record: 151 bytes of seven space-padded text fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quendle::cardfile {

inline constexpr std::size_t kRecordSize = 151;

enum class Field { Name, Address, City, State, Phone1, Phone2, Note };
inline constexpr std::size_t kFieldCount = 7;
inline constexpr std::array<Field, kFieldCount> kAllFields{
    Field::Name,   Field::Address, Field::City, Field::State,
    Field::Phone1, Field::Phone2,  Field::Note};

struct FieldLayout {
    std::size_t offset;
    std::size_t width;
};

inline constexpr std::array<FieldLayout, kFieldCount> kFieldLayouts{{
    {0, 30},    // name
    {30, 30},   // address
    {60, 15},   // city
    {75, 8},    // state
    {83, 14},   // phone1
    {97, 14},   // phone2
    {111, 40},  // note
}};

constexpr FieldLayout layoutOf(Field f) {
    return kFieldLayouts[static_cast<std::size_t>(f)];
}
constexpr std::size_t widthOf(Field f) {
    return layoutOf(f).width;
}

// What a record is, judged by its first byte alone.
enum class RecordKind { Deleted, Empty, Live };

constexpr RecordKind classify(unsigned char firstByte) {
    if (firstByte == '~') return RecordKind::Deleted;
    if (firstByte == ' ') return RecordKind::Empty;
    return RecordKind::Live;
}

class CardRecord {
public:
    CardRecord() { bytes_.fill(' '); }
    // Takes up to 151 bytes; a shorter input is padded with spaces.
    explicit CardRecord(std::string_view raw);

    // The field at its full width, padding included.
    std::string_view field(Field f) const {
        auto [offset, width] = layoutOf(f);
        return {bytes_.data() + offset, width};
    }
    // Left-justified assignment: cut to the width, padded with spaces.
    void setField(Field f, std::string_view text);

    std::string_view bytes() const { return {bytes_.data(), bytes_.size()}; }
    void setBytes(std::string_view raw);
    char* data() { return bytes_.data(); }
    const char* data() const { return bytes_.data(); }

    RecordKind kind() const { return classify(static_cast<unsigned char>(bytes_[0])); }
    // The deletion mark: "~" and 29 spaces over the name.
    void markDeleted() { setField(Field::Name, "~"); }

    bool operator==(const CardRecord&) const = default;

private:
    std::array<char, kRecordSize> bytes_;
};

// The card manager's count: length / 151 rounded to the nearest whole number,
// so a trailing fragment of 76 bytes or more counts as a card.
constexpr std::int64_t cardCountForLength(std::uint64_t length) {
    return static_cast<std::int64_t>((length + kRecordSize / 2) / kRecordSize);
}

// Spaces removed from the end only.
std::string_view trimTrailingSpaces(std::string_view text);

}  // namespace quendle::cardfile
