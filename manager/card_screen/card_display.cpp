#include <string>

#include "manager/card_screen/card_screen.h"
#include "manager/session/print_at.h"
#include "manager/session/signed_number.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

constexpr int kNameWidth = 30;

// Front card 0 has its right side at column 50, behind card k 2k further right.
constexpr int rightSideColumn(int k) {
    return 50 + 2 * k;
}

constexpr int behindNameColumn(int k) {
    return 13 + 2 * k;
}

// `digits` with blanks before it to `width`; empty when it leaves no blank
// between the name and the digits.
std::string rightAligned(const std::string& digits, std::size_t width) {
    if (digits.size() + 1 > width) return {};
    return std::string(width - digits.size(), ' ') + digits;
}

// The card number in the `width` cells between the name and the card's
// right side: two blanks and the signed-number form as far as that fits,
// the trailing blank dropped where it would land on the side. A longer
// number moves left (one blank at least after the name), and one longer
// still is shown in thousands ("1234K") or millions ("1234M"). The rest of
// the cells are blanks, so a shorter number leaves no digit of a longer one.
std::string numberArea(std::int64_t card, std::size_t width) {
    std::string text = "  " + signedNumber(card);
    if (text.size() > width) text.pop_back();
    if (text.size() <= width) return text + std::string(width - text.size(), ' ');
    std::int64_t scaled = card;
    for (const char* unit : {"", "K", "M", "G"}) {
        std::string form = rightAligned(std::to_string(scaled) + unit, width);
        if (!form.empty()) return form;
        scaled /= 1000;
    }
    return std::string(width, ' ');
}

// The name at `column` of card k, then its number up to the card's right side.
std::string nameWithNumber(const cardfile::CardRecord& record, std::int64_t card, int column,
                           int k) {
    auto width = static_cast<std::size_t>(rightSideColumn(k) - column - kNameWidth);
    return std::string(record.field(cardfile::Field::Name)) + numberArea(card, width);
}

void writeFrontCard(Session& session) {
    auto& screen = session.screen;
    const auto& state = session.state;
    screen.setColor(palette::kYellow, palette::kBlue);
    for (const auto& place : kFieldPlaces) {
        if (place.field == cardfile::Field::Name) {
            printAt(screen, place.row, place.column,
                    nameWithNumber(state.record, state.currentCard, place.column, 0));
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
    std::int64_t behind = state.cardCount < 8 ? state.cardCount - 1 : kBehindCards;
    session.screen.setColor(palette::kLightGreen, palette::kBlue);
    std::int64_t card = state.currentCard;
    for (int k = 1; k <= behind; ++k) {
        card = card >= state.cardCount ? 1 : card + 1;
        printAt(session.screen, 15 - 2 * k, behindNameColumn(k),
                nameWithNumber(session.cardFile.read(card), card, behindNameColumn(k), k));
    }
    state.currentCard = state.shownCard;
    state.record = session.cardFile.read(state.currentCard);
}

void clearBehindNames(Session& session) {
    session.screen.setColor(palette::kLightGreen, palette::kBlue);
    for (int k = 1; k <= kBehindCards; ++k) {
        const int column = behindNameColumn(k);
        printAt(session.screen, 15 - 2 * k, column,
                std::string(static_cast<std::size_t>(rightSideColumn(k) - column), ' '));
    }
}

void showCurrentCard(Session& session) {
    auto& state = session.state;
    if (state.cardCount == 1) return;
    state.shownCard = state.currentCard;
    state.record = session.cardFile.read(state.currentCard);
    showCards(session);
}

}  // namespace quendle::manager
