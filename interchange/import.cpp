#include "interchange/import.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "interchange/card_merge.h"
#include "interchange/formats/foreign_card_file.h"
#include "interchange/formats/format.h"
#include "interchange/summary.h"
#include "interchange/text/parse_error.h"
#include "platform/os/dos_names.h"
#include "platform/os/error.h"

namespace quendle::interchange {

namespace {

using cardfile::CardRecord;

constexpr std::string_view kFieldNames[cardfile::kFieldCount] = {
    "name", "address", "city", "state", "phone 1", "phone 2", "note"};

// "FILE:LINE: NAME: ..." for a card that lost something; nothing otherwise.
void reportCard(std::ostream& err, const std::string& file, std::size_t place,
                const ImportedCard& card) {
    const bool unnamed = card.record.kind() != cardfile::RecordKind::Live;
    if (!unnamed && card.shortened.empty() && card.notKept.empty() &&
        card.counts.replacedCharacters == 0 && card.namedAfter.empty()) {
        return;
    }
    err << file << ':';
    if (card.line > 0)
        err << card.line << ':';
    else
        err << " card " << place << ':';
    if (unnamed) {
        err << " no name, left out\n";
        return;
    }
    err << ' ' << fieldText(card.record, cardfile::Field::Name);
    const char* between = ": ";
    if (!card.namedAfter.empty()) {
        err << between << "no name, named after " << card.namedAfter;
        between = "; ";
    }
    if (!card.shortened.empty()) {
        err << between << "shortened";
        for (std::size_t i = 0; i < card.shortened.size(); ++i) {
            err << (i == 0 ? " " : ", ")
                << kFieldNames[static_cast<std::size_t>(card.shortened[i])];
        }
        between = "; ";
    }
    if (!card.notKept.empty()) {
        err << between << "not kept";
        for (std::size_t i = 0; i < card.notKept.size(); ++i) {
            err << (i == 0 ? " " : ", ") << card.notKept[i];
        }
        between = "; ";
    }
    if (card.counts.replacedCharacters > 0) {
        err << between << counted(card.counts.replacedCharacters, "character", "characters")
            << " replaced";
    }
    err << '\n';
}

}  // namespace

int runImport(const ImportRequest& request, std::ostream& err) {
    CardBatch incoming;
    ImportSummary summary;
    const auto cardFile = platform::resolveDosName(request.cardFile.string());
    for (const auto& source : request.sources) {
        std::error_code error;
        if (source != "-" && std::filesystem::equivalent(source, cardFile, error)) {
            err << "cardport: " << source.string() << ": the card file itself is no source\n"
                << "cardport: nothing written\n";
            return 1;
        }
    }
    refuseForeignCardFile(cardFile);
    std::int64_t badCards = 0;
    const BadCard leaveOut = [&](const ParseError& error) {
        err << "cardport: " << error.what() << "; the card is left out\n";
        ++badCards;
    };
    for (const auto& source : request.sources) {
        std::size_t place = 0;
        std::string lastFile;
        const auto take = [&](const std::string& file, ImportedCard&& card) {
            if (file != lastFile) place = 0;
            lastFile = file;
            ++place;
            // A card named after something else is always told.
            if (request.verbose || !card.namedAfter.empty()) reportCard(err, file, place, card);
            summary.counts += card.counts;
            if (card.record.kind() == cardfile::RecordKind::Live) {
                incoming.add(card.record);
            } else {
                ++summary.unnamed;
            }
        };
        readCards(source, request.format, take, request.skipBad ? &leaveOut : nullptr);
    }
    summary.badCards = badCards;
    summary.merge = mergeIntoCardFile(request.cardFile, std::move(incoming));
    err << "cardport: " << describe(summary) << '\n';
    return 0;
}

}  // namespace quendle::interchange
