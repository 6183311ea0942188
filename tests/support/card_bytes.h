// A card file's bytes as the tests build them: its records one after another.
#pragma once

#include <string>
#include <vector>

#include "cardfile/card_record.h"

namespace quendle::test {

std::string bytesOf(const std::vector<cardfile::CardRecord>& records);

}  // namespace quendle::test
