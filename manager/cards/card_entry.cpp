#include "manager/cards/card_entry.h"

#include <string>

#include "cardfile/phone_number.h"
#include "manager/card_screen/card_screen.h"
#include "manager/cards/card_sort.h"
#include "manager/cards/find_name.h"
#include "manager/editing/line_editor.h"
#include "manager/session/print_at.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

using cardfile::Field;

constexpr char kPlaceholder = '\xB1';  // the shaded block
constexpr std::string_view kEndMark = "|";
// The first 9 characters of the name look the modified card up again.
constexpr std::size_t kModifyKeyLength = 9;

std::size_t indexOf(Field field) {
    return static_cast<std::size_t>(field);
}

int endMarkColumn(const FieldPlace& place) {
    return place.column + static_cast<int>(cardfile::widthOf(place.field));
}

void drawPlaceholders(platform::TextScreen& screen) {
    screen.setColor(palette::kLightGreen, palette::kBlue);
    for (const auto& place : kFieldPlaces) {
        printAt(screen, place.row, place.column,
                std::string(cardfile::widthOf(place.field), kPlaceholder));
    }
}

void drawEndMarks(platform::TextScreen& screen, int foreground) {
    screen.setColor(foreground, palette::kBlue);
    for (const auto& place : kFieldPlaces)
        printAt(screen, place.row, endMarkColumn(place), kEndMark);
}

bool isPhone(Field field) {
    return field == Field::Phone1 || field == Field::Phone2;
}

// A phone takes no character past what its field holds without separators.
bool phoneFits(std::string_view text) {
    return cardfile::lengthWithoutSeparators(text) <= cardfile::kPhoneWidth;
}

// A typed phone (which phoneFits) as its field holds it.
std::string phoneAsStored(const std::string& text) {
    return cardfile::phoneThatFits(text).value_or(cardfile::withoutSeparators(text));
}

// One line per field, in record order, at the field's place on the front
// card with a full-block cursor, in the caller's colours. A name loses the
// blanks before it: a card whose name begins with one is an empty record,
// which the next pack drops.
void enterFields(Session& session) {
    auto& screen = session.screen;
    for (const auto& place : kFieldPlaces) {
        screen.locate(place.row, place.column);
        screen.setCursorVisible(true);
        screen.setCursorShape(0, 7);
        LineEditorOptions options;
        if (isPhone(place.field)) options.accepts = phoneFits;
        std::string text = readLine(screen, session.keyboard, options);
        if (place.field == Field::Name) text.erase(0, text.find_first_not_of(' '));
        if (isPhone(place.field) && text.size() > cardfile::kPhoneWidth) {
            // The number as it will be stored, over what was typed: no
            // typed character is left beyond the field to read as a digit.
            std::string shown = phoneAsStored(text);
            shown.resize(text.size(), ' ');
            printAt(screen, place.row, place.column, shown);
        }
        session.state.entryTexts[indexOf(place.field)] = std::move(text);
    }
    screen.setCursorVisible(false);
}

// Sets `field` of `record` from typed text: a phone too long as typed is
// stored without its separators, never cut.
void setTyped(cardfile::CardRecord& record, Field field, const std::string& text) {
    record.setField(field, isPhone(field) ? phoneAsStored(text) : text);
}

}  // namespace

Flow addCard(Session& session) {
    // Nothing is typed for a file that cannot take it.
    session.cardFile.requireWritable();
    drawPlaceholders(session.screen);
    session.screen.setColor(palette::kYellow, palette::kBlue);
    enterFields(session);
    storeNewCard(session);
    return Flow::Returns;
}

void storeNewCard(Session& session) {
    auto& state = session.state;
    for (Field field : cardfile::kAllFields) {
        setTyped(state.record, field, state.entryTexts[indexOf(field)]);
    }
    cardfile::CardFileEdit edit;
    edit.add(state.record);
    // The first card of a file is neither sorted nor looked up.
    bool first = session.cardFile.cardCount() == 0;
    writeInNameOrder(session, edit, first ? SortDisplay::None : SortDisplay::Message);
    if (state.cardCount < 2) return;
    state.searchKey = state.entryTexts[indexOf(Field::Name)];
    showingStoredChange(session, [&] { findCardByKey(session); });
}

Flow modifyCard(Session& session) {
    auto& screen = session.screen;
    auto& state = session.state;
    session.cardFile.requireWritable();
    // The card on show now is the one changed, wherever it stands when the
    // change is written.
    const cardfile::CardRecord old = session.cardFile.read(state.currentCard);
    const std::int64_t seenAt = state.currentCard;
    state.modifyMode = true;
    drawEndMarks(screen, palette::kLightRed);
    enterFields(session);
    state.modifyMode = false;
    // Blue on blue: the marks are gone from sight.
    drawEndMarks(screen, palette::kBlue);

    screen.setColor(palette::kYellow, palette::kBlue);
    cardfile::CardRecord updated = old;
    for (Field field : cardfile::kAllFields) {
        const std::string& text = state.entryTexts[indexOf(field)];
        if (!text.empty()) setTyped(updated, field, text);
    }
    cardfile::CardFileEdit edit;
    edit.replace(old, seenAt, updated);
    writeInNameOrder(session, edit, sortDisplayFor(session.cardFile.cardCount()));
    state.record = updated;
    state.searchKey = std::string(updated.bytes().substr(0, kModifyKeyLength));
    showingStoredChange(session, [&] { findCardByKey(session); });
    return Flow::Returns;
}

}  // namespace quendle::manager
