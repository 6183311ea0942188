// The vCard reader on any text: a parse error or cards, and every card read
// comes back the same through the vCard writer.
#include <cstddef>
#include <cstdint>

#include "fuzz/card_reader_check.h"
#include "interchange/formats/vcard/vcard.h"

using namespace quendle::interchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quendle::fuzz::checkReader(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [](std::string_view text, const auto& take) { forEachVcard(text, "fuzz", take); },
        [](const quendle::cardfile::CardRecord& record) {
            auto again = readVcards(writeVcard(record, "uid"), "again");
            return again.size() == 1 ? again[0].record : quendle::cardfile::CardRecord("?");
        });
    return 0;
}
