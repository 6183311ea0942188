#include "manager/cards/card_sort.h"

#include <string>
#include <string_view>

#include "manager/card_screen/card_screen.h"
#include "manager/session/print_at.h"
#include "platform/os/error.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

constexpr int kMessageRow = 25;
constexpr int kMessageColumn = 2;
constexpr std::string_view kSortingMessage = "SORTING RECORDS";

// After a failed change the card on show and the count are the file's again,
// so nothing that follows works with the change that was not made (or, for
// a change stored, without it).
void showCardOnDisk(Session& session) noexcept {
    auto& state = session.state;
    try {
        state.cardCount = session.cardFile.cardCount();
        if (state.cardCount == 0) return;
        state.shownCard = state.currentCard;
        state.record = session.cardFile.read(state.currentCard);
        showCards(session);
    } catch (...) {
        // The failure of the change is the one reported.
    }
}

}  // namespace

SortDisplay sortDisplayFor(std::int64_t cards) {
    return cards == 1 ? SortDisplay::Quiet : SortDisplay::Message;
}

void writeInNameOrder(Session& session, const cardfile::CardFileEdit& edit, SortDisplay display) {
    auto& screen = session.screen;
    if (display != SortDisplay::None) screen.setColor(palette::kLightRed, palette::kBlue);
    if (display == SortDisplay::Message) {
        printAt(screen, kMessageRow, kMessageColumn, kSortingMessage);
        screen.present();
    }
    try {
        session.cardFile.apply(edit);
    } catch (...) {
        showCardOnDisk(session);
        throw;
    }
    showingStoredChange(session, [&] {
        session.state.cardCount = session.cardFile.cardCount();
        if (display == SortDisplay::Message) {
            screen.setColor(palette::kLightCyan, palette::kBlue);
            printAt(screen, kMessageRow, kMessageColumn, std::string(kSortingMessage.size(), ' '));
        }
    });
}

void showingStoredChange(Session& session, const std::function<void()>& show) {
    try {
        show();
    } catch (const cardfile::StoredButNotReadBack&) {
        showCardOnDisk(session);
        throw;
    } catch (const platform::Error& e) {
        showCardOnDisk(session);
        throw cardfile::StoredButNotReadBack(e);
    }
}

}  // namespace quendle::manager
