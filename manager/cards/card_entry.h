// Add card (Alt-A) and Modify card (Alt-M): seven fields typed through the
// line editor, written to the card file, then the file sorted and the card
// looked up again by its name.
#pragma once

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

// Placeholders over the fields, seven entries in yellow, then the new card stored.
Flow addCard(Session& session);

// End marks after the fields, seven entries in light red; every entry that is
// not empty replaces its field of card currentCard, the others keep theirs.
Flow modifyCard(Session& session);

// The new card built from the entry texts is appended as card cardCount + 1.
// The first card of a file ends it there; otherwise the file is sorted and
// the card found again by the name entry text as typed.
void storeNewCard(Session& session);

}  // namespace quendle::manager
