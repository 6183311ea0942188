// The card files of the current directory in the help area (Alt-L), choosing
// one with a highlight (Alt-S), and opening or creating one by a typed name
// (Alt-C). Selection and creation share one open step, which comes back
// through the resume point so the new file is shown like the start-up file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "manager/session/flow.h"
#include "manager/session/session.h"

namespace quendle::manager {

// The list form in which the file list holds `dataFile`: "QUIL.DAT" is "QUIL",
// five blanks and "DAT". Assumes a base name of at most 8 characters and the
// extension ".DAT"; none for a name shorter than 4 or longer than 12.
std::optional<std::string> listFormOf(std::string_view dataFile);

// Shows the file list in light green on blue (the help panel hidden first),
// or hides it by writing the same texts in blue on blue.
void toggleFileList(Session& session);

Flow listCardFiles(Session& session);   // Alt-L
Flow selectCardFile(Session& session);  // Alt-S
Flow createCardFile(Session& session);  // Alt-C

}  // namespace quendle::manager
