// The card manager run in tmux by the terminal tests: its environment, and
// the keys that add a card.
#pragma once

#include <string>
#include <vector>

#include "tests/support/tmux_session.h"

namespace quendle::test {

// PATH with the built programs first, and a plain shell for the session.
std::vector<std::string> searchPath();

// Types the fields of namedCard(name), the ones after the name left empty
// unless the card has them; Enter after each.
void typeFields(TmuxSession& tmux, const std::string& name);
// Add, then the fields of namedCard(name).
void addCard(TmuxSession& tmux, const std::string& name);

}  // namespace quendle::test
