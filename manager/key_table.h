// The main command loop's key table: key, action and whether the action
// returns to the table or leaves it, in the order the keys are compared.
#pragma once

#include <span>
#include <string_view>

#include "manager/session/flow.h"
#include "manager/session/session.h"
#include "platform/screen/key.h"

namespace quendle::manager {

using Action = Flow (*)(Session&);

enum class Exit {
    Returns,  // the comparison goes on with the next entry, with the current key as it stands
    Leaves,   // the action passes control for good; the loop starts again after it
};

struct KeyEntry {
    platform::Key key;
    Action action;  // none yet: the entry is not matched
    Exit exit;
    std::string_view command;
};

std::span<const KeyEntry> keyTable();

// The action the table binds to `key`, or none. Start-up runs the one bound to
// Alt-A (add a card) when the card file it opens is empty.
Action actionFor(platform::Key key);

}  // namespace quendle::manager
