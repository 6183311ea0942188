// Ctrl-D: deletes the card on show. The card is marked deleted, the file is
// sorted so the mark moves towards the end, and the pack utility removes it;
// then the packed file is opened again at its first card.
#pragma once

#include <string>
#include <string_view>

#include "manager/flow.h"
#include "manager/session.h"

namespace quendle::manager {

inline constexpr std::string_view kPackProgram = "TRUNSEL";

// The pack utility's command line for `dataFile`: run directly, with the
// name as its one argument.
std::string packCommandLine(std::string_view dataFile);

// Only "n" or "N" keeps the card. A pack utility that is missing or fails
// leaves the marked card in the file, after the others, and the card manager
// goes on with it. When no process can be started, the card file is opened
// again before the failure goes to the error handler.
Flow deleteCard(Session& session);

}  // namespace quendle::manager
