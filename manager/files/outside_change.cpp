#include "manager/files/outside_change.h"

#include <algorithm>

#include "manager/card_screen/card_screen.h"
#include "platform/os/replacement_file.h"

namespace quendle::manager {

namespace {

// The keyboard's poll ends when a file in the card file's directory changes,
// so that a change shows at once rather than at the next tick. The watch
// follows the card file to another directory, and goes with it.
void watchCardFileDirectory(Session& session) {
    auto& watch = session.cardFileWatch;
    const bool open = session.cardFile.isOpen();
    if (open && watch && watch->directory() == platform::directoryOf(session.cardFile.path())) {
        // Drained before the file is looked at: a change after this wakes the poll again.
        watch->drain();
        return;
    }
    session.keyboard.wakeOn(-1);
    watch.reset();
    if (!open) return;
    watch.emplace(platform::directoryOf(session.cardFile.path()));
    session.keyboard.wakeOn(watch->fd());
}

}  // namespace

void showOutsideChange(Session& session) {
    auto& state = session.state;
    auto& cardFile = session.cardFile;
    watchCardFileDirectory(session);
    // An idle tick with nothing changed reads nothing but the file's status.
    if (!cardFile.isOpen() || !cardFile.refresh()) return;
    state.cardCount = cardFile.cardCount();
    // Between commands the record buffer holds the bytes on the screen.
    state.currentCard = std::max<std::int64_t>(cardFile.placeOf(state.record), 1);
    state.shownCard = state.currentCard;
    state.record = cardFile.read(state.currentCard);
    clearBehindNames(session);
    showCards(session);
}

}  // namespace quendle::manager
