// The card screen on page 2: the stack of cards, the labels, the help panel,
// the status line and the card display that other commands call.
#pragma once

#include <array>

#include "cardfile/card_record.h"
#include "manager/session/session.h"

namespace quendle::manager {

inline constexpr int kCardPage = 2;
// Cards shown behind the front card; behind card k is 2k rows up and 2k columns right.
inline constexpr int kBehindCards = 6;

// Where the front card shows each field (the name is followed by the card number).
struct FieldPlace {
    cardfile::Field field;
    int row;
    int column;
};

inline constexpr std::array<FieldPlace, cardfile::kFieldCount> kFieldPlaces{{
    {cardfile::Field::Name, 15, 12},
    {cardfile::Field::Address, 16, 12},
    {cardfile::Field::City, 17, 12},
    {cardfile::Field::State, 18, 12},
    {cardfile::Field::Phone1, 20, 18},
    {cardfile::Field::Phone2, 21, 18},
    {cardfile::Field::Note, 23, 9},
}};

// The frame, the labels and "Data File: ", then the help toggle. A caller that
// wants the help panel to keep its state inverts helpVisible first.
void drawCardFrame(Session& session);

// Shows the help panel when hidden (and the file list no longer counts as
// shown), hides it when shown.
void toggleHelp(Session& session);

// Date, time, card count, file name and the lock states; Scroll Lock is switched off.
void refreshStatusLine(Session& session);

// Shows the record buffer as card currentCard on the front card and the
// following cards' names behind it. Expects shownCard to equal currentCard;
// the buffer holds the card on show again when it ends.
void showCards(Session& session);

// Blanks the names and numbers on the cards behind the front card, which
// showCards leaves where a file has fewer cards than before.
void clearBehindNames(Session& session);

// Reads card currentCard and shows it, unless the one card of the file is on show.
void showCurrentCard(Session& session);

}  // namespace quendle::manager
