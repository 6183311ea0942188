// Alt-X: the card file closed, "QUILFILE" deleted, the card pages cleared,
// and the terminal's own screen (page 0) on view.
#pragma once

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

// A failure on the way is reported, and the quit goes on after the key: the
// user asked to leave, and there is nothing left to save.
Flow quit(Session& session);

}  // namespace quendle::manager
