/*
 * Paints the stack of cards: the front card from the record buffer, then the names of the cards
 * that follow, each read from the card file. The session's currentCard chooses where the stack
 * starts, and shownCard is what currentCard is set back to at the end.
 */
#include <string>

#include "manager/card_screen.h"
#include "manager/colors.h"
#include "manager/print_at.h"
#include "manager/signed_number.h"

namespace quendle::manager {

namespace {

std::string nameWithNumber(const cardfile::CardRecord& record, std::int64_t card) {
    return std::string(record.field(cardfile::Field::Name)) + "  " + signedNumber(card);
}

void writeFrontCard(Session& session) {
    auto& screen = session.screen;
    const auto& state = session.state;
    screen.setColor(color::kYellow, color::kBlue);
    for (const auto& place : kFieldPlaces) {
        if (place.field == cardfile::Field::Name) {
            printAt(screen, place.row, place.column,
                    nameWithNumber(state.record, state.currentCard));
        } else {
            printAt(screen, place.row, place.column, state.record.field(place.field));
        }
    }
}

}  // namespace

void showCards(Session& session) {
    auto& state = session.state;
    writeFrontCard(session);
    if (state.cardCount == 1) return;

    state.cardCount = session.cardFile.cardCount();
    // A small file shows each other card once: 5 cards give 4 names behind. A count of 0 gives -1,
    // and the loop does not run.
    std::int64_t behind = state.cardCount < 8 ? state.cardCount - 1 : kBehindCards;
    session.screen.setColor(color::kLightGreen, color::kBlue);
    std::int64_t card = state.currentCard;
    for (int k = 1; k <= behind; ++k) {
        // Wraps past the last card: with 5 cards and card 4 in front, the names are those of 5, 1,
        // 2 and 3.
        card = card >= state.cardCount ? 1 : card + 1;
        printAt(session.screen, 15 - 2 * k, 13 + 2 * k,
                nameWithNumber(session.cardFile.read(card), card));
    }
    state.currentCard = state.shownCard;
    state.record = session.cardFile.read(state.currentCard);
}

void showCurrentCard(Session& session) {
    auto& state = session.state;
    if (state.cardCount == 1) return;
    // Must precede showCards, which copies shownCard back into currentCard.
    state.shownCard = state.currentCard;
    state.record = session.cardFile.read(state.currentCard);
    showCards(session);
}

}  // namespace quendle::manager
