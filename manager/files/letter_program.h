// Ctrl-A: the external letter program. Parts of the card on show and the
// communication parameters are handed to it in "SK.PRM", then it is run.
#pragma once

#include <string>
#include <string_view>

#include "manager/session/flow.h"
#include "manager/session/manager_state.h"
#include "manager/session/session.h"

namespace quendle::manager {

inline constexpr std::string_view kLetterParameterFileName = "SK.PRM";
inline constexpr std::string_view kLetterProgram = "SKERROW";

// The line of "SK.PRM": four codes from the note of the record buffer (4, 5, 1
// and 1 characters, upper case, blanks kept), comPort, dialMode, modemString
// and phone1 without its trailing blanks, each in double quotes as it is,
// separated by commas, ended by CR LF.
std::string letterParameterLine(const ManagerState& state);

// Replaces "SK.PRM" in one step, so that a failure never leaves it half-written.
void writeLetterParameterFile(const ManagerState& state);

// Writes "SK.PRM", runs the letter program and rebuilds the card screen
// after it. A failure to write the file goes to the error handler, and the
// program is not started.
Flow letterProgram(Session& session);

}  // namespace quendle::manager
