// Print the card (Alt-P) and print all cards (Alt-Q) on the printer LPT1:
// a set-up sequence of printer codes, then one block of eight lines per card,
// every field at its full width.
#pragma once

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

// The card in the record buffer, followed by the double-strike code again.
Flow printCard(Session& session);

// Every record of the card file in file order, deleted and empty ones
// included. The cards are read into a record of their own, so the record
// buffer keeps the card on show, whether the run completes or fails.
Flow printAllCards(Session& session);

}  // namespace quendle::manager
