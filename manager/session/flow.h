// What an action tells the main command loop to do next. The loop alone acts
// on it.
#pragma once

namespace quendle::manager {

enum class Flow {
    Returns,    // go on comparing the current key with the next table entries
    LoopStart,  // back to the key poll
    Resume,     // through the resume point (card count and card on show again), then the poll
    Quit,       // the program ends
};

}  // namespace quendle::manager
