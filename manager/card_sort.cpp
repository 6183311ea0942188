/*
 * Applies an edit to the open card file, with a message on the screen while it runs, and then
 * refreshes the session's card count.
 */
#include "manager/card_sort.h"

#include <string>
#include <string_view>

#include "manager/colors.h"
#include "manager/print_at.h"

namespace quendle::manager {

namespace {

constexpr int kMessageRow = 25;
constexpr int kMessageColumn = 2;
constexpr std::string_view kSortingMessage = "SORTING RECORDS";

}  // namespace

SortDisplay sortDisplayFor(std::int64_t cards) {
    return cards == 1 ? SortDisplay::Quiet : SortDisplay::Message;
}

void writeInNameOrder(Session& session, const cardfile::CardFileEdit& edit, SortDisplay display) {
    auto& screen = session.screen;
    // Quiet differs from None only here: it prints nothing, yet leaves the colour changed.
    if (display != SortDisplay::None) screen.setColor(color::kLightRed, color::kBlue);
    if (display == SortDisplay::Message) {
        printAt(screen, kMessageRow, kMessageColumn, kSortingMessage);
        // Brings the message to the screen before the work starts, not after it.
        screen.present();
    }
    session.cardFile.apply(edit);
    // Taken again because an edit can add cards.
    session.state.cardCount = session.cardFile.cardCount();
    if (display == SortDisplay::Message) {
        screen.setColor(color::kLightCyan, color::kBlue);
        printAt(screen, kMessageRow, kMessageColumn, std::string(kSortingMessage.size(), ' '));
    }
}

}  // namespace quendle::manager
