// The two built-in reference tables: the state index (name and abbreviation)
// and the telephone area-code table, in the order their screens show them.
#pragma once

#include <array>
#include <string_view>

namespace quendle::manager {

struct StateEntry {
    std::string_view name;  // at most 20 characters
    std::string_view abbreviation;
};

struct AreaCodeEntry {
    std::string_view state;  // empty where a state's block goes on
    std::string_view city;   // at most 6 characters
    std::string_view areaCode;
};

// Three screen columns of 18 rows, read down each column.
inline constexpr int kStateIndexColumns = 3;
inline constexpr int kStateIndexRows = 18;
// Five screen groups of 24 rows, read down each group.
inline constexpr int kAreaCodeGroups = 5;
inline constexpr int kAreaCodeRows = 24;

extern const std::array<StateEntry, kStateIndexColumns * kStateIndexRows> kStateIndex;
extern const std::array<AreaCodeEntry, kAreaCodeGroups * kAreaCodeRows> kAreaCodes;

}  // namespace quendle::manager
