#include "manager/files/outside_change.h"

#include <algorithm>
#include <string>

#include "manager/card_screen/card_screen.h"
#include "manager/session/print_at.h"
#include "platform/os/replacement_file.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

// From the name of behind card k to its right side.
constexpr std::size_t kBehindNameWidth = 37;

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
    if (!cardFile.isOpen() || !cardFile.changedOnDisk()) return;
    // Read before the file is refreshed: the bytes on the screen.
    const cardfile::CardRecord onShow = cardFile.read(state.currentCard);
    if (!cardFile.refresh()) return;
    state.cardCount = cardFile.cardCount();
    state.currentCard = std::max<std::int64_t>(cardFile.placeOf(onShow), 1);
    state.shownCard = state.currentCard;
    state.record = cardFile.read(state.currentCard);
    // A file with fewer cards than before leaves names behind that showCards
    // does not write over.
    session.screen.setColor(palette::kLightGreen, palette::kBlue);
    for (int k = 1; k <= kBehindCards; ++k) {
        printAt(session.screen, 15 - 2 * k, 13 + 2 * k, std::string(kBehindNameWidth, ' '));
    }
    showCards(session);
}

}  // namespace quendle::manager
