// Ctrl-D: deletes the card on show. The card is taken out and the file packed
// (empty records and cards marked deleted go with it) in one rewrite, which
// gives what marking it, sorting the file and running the pack utility gave;
// then the file's first card is shown.
#pragma once

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

// Only "n" or "N" keeps the card. A file that cannot be changed is refused
// before the question is asked.
Flow deleteCard(Session& session);

}  // namespace quendle::manager
