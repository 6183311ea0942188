// The parameter file "QUIL.PRM": one line of four items, each in double
// quotes, separated by commas, ended by CR LF:
//   "1","P","QUIL.DAT","ATV1"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "manager/session/manager_state.h"

namespace quendle::manager {

inline constexpr std::string_view kParameterFileName = "QUIL.PRM";

// The items of the first line of `text`. An item ends at a comma or at the
// end of the line; a quoted item is the text between its quotes, commas
// included, with two quotes in a row standing for one. A blank line holds no
// items.
std::vector<std::string> parseParameterItems(std::string_view text);

// Reads comPort, dialMode, dataFile and modemString from "QUIL.PRM". A missing
// or empty file, and a missing or empty item, leave the value as it was.
// Throws platform::Error (input past end of file) when the line holds one to
// three items; those read are in force by then.
void readParameterFile(ManagerState& state);

// Each value in quotes, a quote inside it written twice.
std::string formatParameterLine(const ManagerState& state);

// Replaces "QUIL.PRM" in one step, so that a failure leaves the old file whole.
void writeParameterFile(const ManagerState& state);

}  // namespace quendle::manager
