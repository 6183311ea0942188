// Every change of cards reaches the open card file as one rewrite that also
// keeps it in name order (card_file_rewrite.h): what writing the change in
// place and sorting the file by name gave, without a half-written file at
// any moment.
#pragma once

#include <cstdint>
#include <functional>

#include "cardfile/card_file_rewrite.h"
#include "manager/session/session.h"

namespace quendle::manager {

// How the sort that goes with a change shows: not at all for the first card
// of a file, by its colours alone for a file of one card, and otherwise with
// "SORTING RECORDS" on row 25 while it runs.
enum class SortDisplay { None, Quiet, Message };

// The display of a sort of `cards` cards.
SortDisplay sortDisplayFor(std::int64_t cards);

// Writes `edit` to the open card file, shown as `display` says; cardCount is
// then the file's. A failure leaves the file on disk as it was, and the card
// on show, the record buffer and cardCount are the file's again.
void writeInNameOrder(Session& session, const cardfile::CardFileEdit& edit, SortDisplay display);

// Runs `show`, which shows a change that writeInNameOrder() stored. When it
// fails, the count and the card on show are the file's again where they can
// be read, and the failure goes on as cardfile::StoredButNotReadBack, so
// that the report does not tell of a change lost.
void showingStoredChange(Session& session, const std::function<void()>& show);

}  // namespace quendle::manager
