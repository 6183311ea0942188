// Dial number (Alt-D): one of the two telephone numbers of the card on show
// is dialled through a Hayes-command modem on COM1 or COM2, for a voice call.
// The program only sends; it never reads the modem's replies.
#pragma once

#include <string_view>

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

// A phone field counts as empty when its first two characters, read as a
// decimal number (leading spaces skipped, up to the first character that
// cannot go on with a number) and rounded to the nearest whole number, give 0.
bool phoneFieldIsEmpty(std::string_view phone);

// The user picks a number (Enter; Down, Up, P or H move between two; Esc
// leaves without opening the port), the dial command goes out, and after the
// next key the modem is told to hang up so that the call stays on the handset.
// A port that cannot be opened or written is a run-time error; the port is
// closed on every way out.
Flow dialNumber(Session& session);

}  // namespace quendle::manager
