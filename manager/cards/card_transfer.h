// Export card (Ctrl-E) and Import card (Ctrl-I, also Tab): one card copied
// through memory, into the same card file or another one opened in between.
#pragma once

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

// Copies the fields of the card on show into the export buffer and says
// "RECORD AVAILABLE FOR IMPORT"; nothing is written to disk.
Flow exportCard(Session& session);

// Moves the export buffer into the entry texts (the buffer is left empty)
// and stores them as a new card of the card file open now. With nothing
// exported the new card is all spaces.
Flow importCard(Session& session);

}  // namespace quendle::manager
