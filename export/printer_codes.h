// The printer's condensed print switches, as Epson- and IBM-compatible
// dot-matrix printers take them.
#pragma once

#include <string_view>

namespace quendle::exporter {

inline constexpr std::string_view kCondensedOn = "\x0F";
inline constexpr std::string_view kCondensedOff = "\x12";

}  // namespace quendle::exporter
