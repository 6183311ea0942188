// The CSV reader on any text: a parse error or cards, and every card read
// comes back the same through the CSV writer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/card_reader_check.h"
#include "interchange/formats/csv.h"

using namespace quendle::interchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quendle::fuzz::checkReader(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [](std::string_view text, const auto& take) { forEachCsvCard(text, "fuzz", take); },
        [](const quendle::cardfile::CardRecord& record) {
            std::string text;
            appendCsvHeader(text);
            appendCsvRow(text, record);
            std::vector<ImportedCard> again;
            forEachCsvCard(text, "again", [&](ImportedCard&& c) { again.push_back(std::move(c)); });
            // A row of empty fields is no card.
            if (again.empty() && record == quendle::cardfile::CardRecord()) return record;
            return again.size() == 1 ? again[0].record : quendle::cardfile::CardRecord("?");
        });
    return 0;
}
