#include "manager/start_up.h"

#include <functional>

#include "manager/card_screen/card_screen.h"
#include "manager/error_handler.h"
#include "manager/files/directory_refresh.h"
#include "manager/key_table.h"
#include "manager/session/parameter_file.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

// Pages 1 and 3 black, page 2 blue for the card screen; page 0, the
// terminal's own screen, stays on view and untouched.
void preparePages(platform::TextScreen& screen) {
    screen.setPages(1, 0);
    screen.setColor(palette::kBlack, palette::kBlack);
    screen.clear();
    screen.setPages(3, 0);
    screen.clear();
    screen.setPages(kCardPage, 0);
    screen.setColor(palette::kLightGreen, palette::kBlue);
    screen.clear();
}

// A failure while page 0 is still on view would go unseen: the card screen
// is put on view before it is reported.
bool startUpStep(Session& session, const std::function<void()>& step) {
    return runWithErrorHandler(session, step,
                               [&] { session.screen.setPages(kCardPage, kCardPage); });
}

}  // namespace

void startUp(Session& session) {
    preparePages(session.screen);
    // The error handler is in force from here on: every step runs under it.
    session.state = ManagerState{};
    startUpStep(session, [&] { readParameterFile(session.state); });
    session.state.defaultFile = session.state.dataFile;
    drawCardFrame(session);
    bool cardFileOpen =
        startUpStep(session, [&] { session.cardFile.open(session.state.dataFile); });
    startUpStep(session, [&] { refreshDirectory(session); });
    if (cardFileOpen) startUpStep(session, [&] { resumeBrowsing(session); });
}

void resumeBrowsing(Session& session) {
    auto& state = session.state;
    // The record buffer's field views are fixed in CardRecord: nothing to set up.
    if (session.cardFile.length() == 0) {
        state.cardCount = 0;
        state.modifyMode = false;
        state.currentCard = 1;
        session.screen.setPages(kCardPage, kCardPage);
        // The add-card action is the one Alt-A runs; the file then holds a
        // card before browsing starts.
        if (Action addCard = actionFor(platform::Key::alt('A'))) addCard(session);
    }
    state.dirRefreshReturns = false;
    state.cardCount = session.cardFile.cardCount();
    state.shownCard = state.currentCard;
    state.record = session.cardFile.read(state.currentCard);
    showCards(session);
    session.screen.setPages(kCardPage, kCardPage);
}

}  // namespace quendle::manager
