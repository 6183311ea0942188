// A card file whose lock another program holds is open for reading only;
// the user is told so, with the file and the process that holds it.
#pragma once

#include <string>

#include "manager/session/session.h"

namespace quendle::manager {

// "QUIL.DAT IN USE BY PID 1234: READ ONLY", the process left out when unknown.
std::string inUseMessage(const cardfile::CardFile& cardFile);

// When the open card file is in use by another program: the message on row
// 25 until a key is pressed, then erased.
void tellIfInUse(Session& session);

}  // namespace quendle::manager
