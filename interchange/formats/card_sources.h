// Reading the cards of a source: a vCard, CSV or JSON file, or a vdir (a
// directory of .vcf files).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "interchange/formats/format.h"
#include "interchange/text/imported_card.h"

namespace quendle::interchange {

// Every card of `source` in the format given, else the one its name or
// content tells, handed on with the name of the file it came from. Throws
// ParseError for bad input and platform::Error for a file that cannot be read.
void readCards(const std::filesystem::path& source, std::optional<Format> format,
               const std::function<void(const std::string& file, ImportedCard&&)>& take);

}  // namespace quendle::interchange
