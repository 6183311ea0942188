/*
 * Turns each browsing key into a card number and passes it to showAt, which makes that card
 * current and has it drawn. Wrapping is done here, before the number is stored.
 */
#include "manager/card_screen/navigation.h"

#include <algorithm>

#include "manager/card_screen/card_screen.h"

namespace quendle::manager {

namespace {

// The last card number; card 1 while the count is 0 (a file holding only a
// short fragment), so that no key asks for card 0.
std::int64_t lastCardNumber(const ManagerState& state) {
    return std::max<std::int64_t>(state.cardCount, 1);
}

// In a file of one card the number is stored, but showCurrentCard returns without drawing.
Flow showAt(Session& session, std::int64_t card) {
    session.state.currentCard = card;
    showCurrentCard(session);
    return Flow::Returns;
}

}  // namespace

Flow nextCard(Session& session) {
    const auto& state = session.state;
    // A count of 0 also ends at card 1.
    return showAt(session, state.currentCard + 1 > state.cardCount ? 1 : state.currentCard + 1);
}

Flow previousCard(Session& session) {
    const auto& state = session.state;
    return showAt(session,
                  state.currentCard - 1 < 1 ? lastCardNumber(state) : state.currentCard - 1);
}

Flow sevenCardsOn(Session& session) {
    const auto& state = session.state;
    if (state.cardCount < 8) return Flow::Returns;
    std::int64_t card = state.currentCard + 7;
    // One subtraction is enough, as the step is smaller than the count: with 10 cards, card 8 goes
    // to 15 and so to 5.
    return showAt(session, card > state.cardCount ? card - state.cardCount : card);
}

Flow sevenCardsBack(Session& session) {
    const auto& state = session.state;
    // With exactly 8 cards, seven back would be the same as one forward.
    if (state.cardCount < 9) return Flow::Returns;
    std::int64_t card = state.currentCard - 7;
    // With 10 cards, card 3 goes to -4 and so to 6.
    return showAt(session, card < 1 ? card + state.cardCount : card);
}

Flow firstCard(Session& session) {
    return showAt(session, 1);
}

Flow lastCard(Session& session) {
    return showAt(session, lastCardNumber(session.state));
}

Flow toggleHelpPanel(Session& session) {
    toggleHelp(session);
    return Flow::Returns;
}

}  // namespace quendle::manager
