// Another program's change of the open card file (cardport, the pack
// utility, a second card manager), shown while the user is idle.
#pragma once

#include "manager/session/session.h"

namespace quendle::manager {

// When the card file was replaced or changed since it was read: the file as
// it is now is read, the card on show stays on show (found again by its
// bytes, else the card that follows it in name order), and the count and the
// cards behind it are shown anew. Nothing when the file is as it was read.
// The card file's directory is watched from then on, so that the keyboard's
// next poll ends as soon as a file there changes.
void showOutsideChange(Session& session);

}  // namespace quendle::manager
