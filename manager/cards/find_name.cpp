/*
 * Looks a card up by the start of its record in two stages: a halving search that relies on name
 * order, then, if that gives nothing, one pass over the file in card order. findName() only puts
 * the typed key in searchKey and calls findCardByKey(), so a caller that has a key already can set
 * searchKey and skip the prompt. Both stages compare through compareFolded(), and currentCard
 * changes only when a card is found.
 */
#include "manager/cards/find_name.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "manager/card_screen/card_screen.h"
#include "manager/editing/line_editor.h"
#include "manager/session/print_at.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

using cardfile::CardRecord;

constexpr int kPromptRow = 23;
constexpr int kPromptColumn = 52;
// Columns 52 to 79: the prompt and the typed name.
constexpr std::size_t kPromptWidth = 28;
constexpr int kMissColumn = 51;
constexpr std::string_view kMissMessage = "Name not on list";
constexpr std::chrono::seconds kMissWait{3};

unsigned char folded(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// The first `length` characters of the record, the whole record when it is shorter.
std::string_view leading(const CardRecord& record, std::size_t length) {
    // The view points into the record's own bytes, so it must not outlive the record.
    return record.bytes().substr(0, length);
}

// With 10 cards the first probe is card 5; if that sorts before the key, low becomes 6 and the
// next probe is 6 + (10 - 6) / 2 = 8. When several cards begin with the key, the one probed first
// is returned, which need not be the lowest.
std::optional<std::int64_t> halvingSearch(const Session& session, std::string_view key) {
    std::int64_t low = 1;
    std::int64_t high = session.state.cardCount;
    while (low <= high) {
        std::int64_t middle = low + (high - low) / 2;
        int order = compareFolded(leading(session.cardFile.read(middle), key.size()), key);
        if (order == 0) return middle;
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> firstMatchInCardOrder(const Session& session, std::string_view key) {
    std::int64_t card = session.cardFile.firstCardWhere([&](std::string_view record) {
        return compareFolded(record.substr(0, key.size()), key) == 0;
    });
    // Card numbers start at 1, so 0 is free to mean that no record matched.
    if (card == 0) return std::nullopt;
    return card;
}

void showFound(Session& session, std::int64_t card) {
    auto& state = session.state;
    state.currentCard = card;
    printAt(session.screen, kPromptRow, kPromptColumn, std::string(kPromptWidth, ' '));
    state.record = session.cardFile.read(card);
    state.shownCard = card;
    showCards(session);
}

void reportMiss(Session& session) {
    auto& screen = session.screen;
    printAt(screen, kPromptRow, kMissColumn, kMissMessage);
    session.keyboard.keyWaiting(kMissWait);
    printAt(screen, kPromptRow, kMissColumn, std::string(kMissMessage.size(), ' '));
    session.state.record = session.cardFile.read(session.state.currentCard);
}

}  // namespace

int compareFolded(std::string_view a, std::string_view b) {
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        int difference = folded(a[i]) - folded(b[i]);
        if (difference != 0) return difference;
    }
    // A record shorter than the key comes out smaller here, not equal, so it cannot match even
    // when all its characters agree.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

Flow findName(Session& session) {
    auto& screen = session.screen;
    screen.setColor(palette::kYellow, palette::kBlue);
    screen.locate(kPromptRow, kPromptColumn);
    screen.setCursorVisible(true);
    screen.setCursorShape(7, 7);
    std::string line =
        readLine(screen, session.keyboard, {.prompt = "NAME? ", .enter = EnterAction::LineEnd});
    screen.setCursorVisible(false);
    session.state.searchKey = line;
    findCardByKey(session);
    return Flow::Returns;
}

void findCardByKey(Session& session) {
    auto& state = session.state;
    // The count is the upper bound of the halving, so it is taken from the file before the search
    // starts.
    state.cardCount = session.cardFile.cardCount();
    std::optional<std::int64_t> card = halvingSearch(session, state.searchKey);
    // By bytes "apple" follows "Banana" (97 against 66), but folded it comes first (97 against
    // 98), so a file in byte order can send the halving the wrong way.
    if (!card) card = firstMatchInCardOrder(session, state.searchKey);
    if (card) {
        showFound(session, *card);
    } else {
        reportMiss(session);
    }
}

}  // namespace quendle::manager
