// Alt-U: a small framed box listing the Ctrl-key commands. It waits for one
// key and takes the box away again, the screen under it as it was; the key
// then goes on through the rest of the key table, so the menu also starts
// the command chosen.
#pragma once

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

Flow utilitiesMenu(Session& session);

}  // namespace quendle::manager
