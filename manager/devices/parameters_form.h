// The operating parameters form (Ctrl-O): the four parameters edited in turn
// on row 25, then saved in "QUIL.PRM", which is replaced as a whole.
#pragma once

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

// Every field must be passed with Enter; an empty line keeps the value. A
// port other than 1 or 2, and a dial mode other than P or T, are asked for
// again. Each value is in force as soon as its field is accepted, and the
// file is written even when nothing changed. A changed default card file
// takes effect at the next start.
Flow editOperatingParameters(Session& session);

}  // namespace quendle::manager
