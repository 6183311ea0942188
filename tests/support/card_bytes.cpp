/*
 * Joins the records' own bytes in order, with no separator or header added.
 */
#include "tests/support/card_bytes.h"

namespace quendle::test {

std::string bytesOf(const std::vector<cardfile::CardRecord>& records) {
    std::string bytes;
    for (const auto& record : records) bytes += record.bytes();
    return bytes;
}

}  // namespace quendle::test
