/*
 * Holds the command keys and their actions as one constant table, which the main loop walks from
 * top to bottom and start-up searches for a single action. The loop compares each entry with the
 * current key as it stands at that moment, so an action that returns after changing the key can
 * set off a later entry but not an earlier one. Position is therefore part of what an entry means.
 */
#include "manager/key_table.h"

#include <array>

#include "manager/card_screen/navigation.h"
#include "manager/cards/card_entry.h"
#include "manager/cards/card_transfer.h"
#include "manager/cards/find_name.h"
#include "manager/devices/dialer.h"
#include "manager/devices/parameters_form.h"
#include "manager/devices/printing.h"
#include "manager/devices/reference_screens.h"
#include "manager/files/delete_card.h"
#include "manager/files/file_selection.h"
#include "manager/files/letter_program.h"
#include "manager/files/outside_command.h"
#include "manager/files/utilities_menu.h"
#include "manager/quit.h"

namespace quendle::manager {

namespace {

using platform::Key;
namespace keys = platform::keys;

// The Ctrl entries must stay below Alt-U: with Ctrl-E chosen in the menu, the pass goes on from
// entry 19 and entry 23 runs exportCard. The array size must match the number of rows; a place
// left over would hold a null action, which the loop skips.
constexpr std::array<KeyEntry, 26> kKeyTable{{
    {keys::kDown, nextCard, Exit::Returns, "next card"},
    {keys::kUp, previousCard, Exit::Returns, "previous card"},
    {keys::kPgDn, sevenCardsOn, Exit::Returns, "seven cards on"},
    {keys::kPgUp, sevenCardsBack, Exit::Returns, "seven cards back"},
    {keys::kHome, firstCard, Exit::Returns, "first card"},
    {keys::kEnd, lastCard, Exit::Returns, "last card"},
    {Key::alt('A'), addCard, Exit::Returns, "add a card"},
    {Key::alt('E'), shellToDos, Exit::Returns, "command interpreter"},
    {Key::alt('S'), selectCardFile, Exit::Returns, "select a card file"},
    {Key::alt('H'), toggleHelpPanel, Exit::Returns, "help toggle"},
    {Key::alt('M'), modifyCard, Exit::Returns, "modify the card"},
    {Key::alt('F'), findName, Exit::Returns, "find a name"},
    {Key::alt('C'), createCardFile, Exit::Leaves, "create a card file"},
    {Key::alt('D'), dialNumber, Exit::Returns, "dial a number"},
    {Key::alt('I'), showStateIndex, Exit::Leaves, "state index"},
    {Key::alt('T'), showAreaCodeTable, Exit::Leaves, "area-code table"},
    {Key::alt('L'), listCardFiles, Exit::Returns, "list the card files"},
    {Key::alt('X'), quit, Exit::Leaves, "quit"},
    // The utilities menu sets the current key to the one chosen in it, which
    // the entries after it then take up in the same pass.
    {Key::alt('U'), utilitiesMenu, Exit::Returns, "utilities menu"},
    {Key::alt('P'), printCard, Exit::Returns, "print the card"},
    {Key::alt('Q'), printAllCards, Exit::Returns, "print all cards"},
    {Key::ctrl('O'), editOperatingParameters, Exit::Returns, "operating parameters"},
    {Key::ctrl('E'), exportCard, Exit::Returns, "export the card"},
    {Key::ctrl('I'), importCard, Exit::Returns, "import a card"},  // also the Tab key
    {Key::ctrl('D'), deleteCard, Exit::Leaves, "delete the card"},
    {Key::ctrl('A'), letterProgram, Exit::Leaves, "letter program"},
}};

}  // namespace

std::span<const KeyEntry> keyTable() {
    return kKeyTable;
}

// The entry's Exit is not passed on, so a direct call gets the action's own Flow, without the
// loop's change of Returns into LoopStart.
Action actionFor(platform::Key key) {
    for (const auto& entry : kKeyTable) {
        if (entry.key == key) return entry.action;
    }
    return nullptr;
}

}  // namespace quendle::manager
