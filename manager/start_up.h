// Start-up of the card manager, and the resume point by which commands that
// change or reopen the card file, or showed another page, come back to browsing.
#pragma once

#include "manager/session/session.h"

namespace quendle::manager {

// Pages, parameter file, card frame, card file, directory refresh, first card.
// A failure in a step is reported with the card screen on view, and the steps
// that do not need the failed one go on; without a card file the main
// command loop runs with none open.
void startUp(Session& session);

// An empty card file first gets a card through the add-card action; then the
// card count is taken from the file and card currentCard is shown on page 2.
void resumeBrowsing(Session& session);

}  // namespace quendle::manager
