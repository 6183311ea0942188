// Helpers for the reader tests: cards read into a list, records built from
// field texts, a field's trimmed bytes, and the message a reader fails with.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cardfile/card_record.h"
#include "interchange/text/imported_card.h"
#include "tests/support/card_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace quendle::interchange {

using Reader = std::function<void(std::string_view, std::string_view,
                                  const std::function<void(ImportedCard&&)>&)>;

std::vector<ImportedCard> readAll(const Reader& reader, std::string_view text);

// The message of the ParseError `reader` throws on `text`, "" when none.
std::string failureOf(const Reader& reader, std::string_view text);

// A record whose fields are `fields`, in field order.
cardfile::CardRecord record(std::initializer_list<std::string> fields);

using test::bytesOf;

std::string field(const ImportedCard& card, cardfile::Field f);

// The digits of `text`, to tell that a number lost none on its way.
std::string digitsOf(std::string_view text);

}  // namespace quendle::interchange

namespace quendle::test {

// cardport run with `args` in the folder `dir`.
ProgramResult cardport(const TempDir& dir, std::vector<std::string> args);

}  // namespace quendle::test
