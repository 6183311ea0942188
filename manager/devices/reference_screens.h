// The state index (Alt-I) and the area-code table (Alt-T): reference screens
// on display pages of their own, read until any key, after which the card
// screen comes back through the resume point.
#pragma once

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

inline constexpr int kAreaCodePage = 1;
inline constexpr int kStateIndexPage = 3;

// The states in three columns whose rows alternate between light blue and
// light green; the row colour is kept in the state between uses.
Flow showStateIndex(Session& session);

Flow showAreaCodeTable(Session& session);

}  // namespace quendle::manager
