#include "manager/files/delete_card.h"

#include <string>

#include "manager/card_screen/card_screen.h"
#include "manager/cards/card_sort.h"
#include "manager/editing/line_editor.h"
#include "manager/files/outside_command.h"
#include "manager/session/print_at.h"
#include "platform/screen/palette.h"

namespace quendle::manager {

namespace {

constexpr int kPromptRow = 23;
constexpr int kPromptColumn = 52;
constexpr std::string_view kPrompt = "Delete record <Y/N>?";
// The prompt and an answer of a few characters.
constexpr std::size_t kPromptWidth = 25;

bool keepsTheCard(std::string_view answer) {
    return answer == "n" || answer == "N";
}

std::string askToDelete(Session& session) {
    auto& screen = session.screen;
    screen.setColor(palette::kLightRed, palette::kBlue);
    screen.locate(kPromptRow, kPromptColumn);
    screen.setCursorVisible(true);
    screen.setCursorShape(7, 7);
    std::string answer =
        readLine(screen, session.keyboard, {std::string(kPrompt), EnterAction::LineEnd});
    screen.setCursorVisible(false);
    return answer;
}

}  // namespace

Flow deleteCard(Session& session) {
    auto& state = session.state;
    auto& screen = session.screen;
    session.cardFile.requireWritable();
    // The card on show now is the one removed, wherever it stands then.
    const cardfile::CardRecord old = session.cardFile.read(state.currentCard);
    bool keep = keepsTheCard(askToDelete(session));
    printAt(screen, kPromptRow, kPromptColumn, std::string(kPromptWidth, ' '));
    if (keep) return Flow::LoopStart;

    cardfile::CardFileEdit edit;
    edit.remove(old, state.currentCard);
    edit.dropEmptyAndDeleted();
    writeInNameOrder(session, edit, sortDisplayFor(session.cardFile.cardCount()));
    state.currentCard = 1;
    // The card screen is built anew, the help panel or file list as it was.
    screen.setColor(palette::kLightGreen, palette::kBlue);
    screen.clear();
    redrawCardFrameKeepingPanels(session);
    if (state.cardCount == 0) return Flow::Resume;
    state.shownCard = 1;
    showingStoredChange(session, [&] {
        state.record = session.cardFile.read(1);
        showCards(session);
    });
    return Flow::LoopStart;
}

}  // namespace quendle::manager
