// The JSON reader on any text: a parse error or cards, and every card read
// comes back the same through the JSON writer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/card_reader_check.h"
#include "interchange/formats/json.h"

using namespace quendle::interchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quendle::fuzz::checkReader(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [](std::string_view text, const auto& take) { forEachJsonCard(text, "fuzz", take); },
        [](const quendle::cardfile::CardRecord& record) {
            std::string text;
            appendJsonCard(text, record, true);
            appendJsonEnd(text, false);
            std::vector<ImportedCard> again;
            forEachJsonCard(text, "again",
                            [&](ImportedCard&& c) { again.push_back(std::move(c)); });
            return again.size() == 1 ? again[0].record : quendle::cardfile::CardRecord("?");
        });
    return 0;
}
