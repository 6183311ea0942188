/*
 * Types a card into a running session field by field, each closed by Enter, and gives the
 * environment in which such a session starts.
 */
#include "tests/manager/files/manager_keys.h"

#include <string_view>

#include "cardfile/card_record.h"
#include "tests/manager/manager_harness.h"
#include "tests/support/run_program.h"

namespace quendle::test {

std::vector<std::string> searchPath() {
    return {"PATH=" + programPath("").string() + ":/usr/bin:/bin", "SHELL=/bin/sh", "PS1=SHELL> "};
}

void typeFields(TmuxSession& tmux, const std::string& name) {
    const cardfile::CardRecord card = namedCard(name);
    for (cardfile::Field field : cardfile::kAllFields) {
        std::string_view text = cardfile::trimTrailingSpaces(card.field(field));
        // An empty field still gets its Enter, which keeps later text in the right field.
        if (!text.empty()) tmux.type(std::string(text));
        tmux.keys("Enter");
    }
}

void addCard(TmuxSession& tmux, const std::string& name) {
    tmux.keys("M-a");
    typeFields(tmux, name);
}

}  // namespace quendle::test
