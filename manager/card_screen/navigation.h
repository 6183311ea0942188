// The browsing keys of the card screen: the six navigation keys and the help toggle.
#pragma once

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

Flow nextCard(Session& session);         // Down: wraps from the last card to card 1
Flow previousCard(Session& session);     // Up: wraps from card 1 to the last card
Flow sevenCardsOn(Session& session);     // PgDn: only with 8 cards or more
Flow sevenCardsBack(Session& session);   // PgUp: only with 9 cards or more
Flow firstCard(Session& session);        // Home
Flow lastCard(Session& session);         // End
Flow toggleHelpPanel(Session& session);  // Alt-H

}  // namespace quendle::manager
