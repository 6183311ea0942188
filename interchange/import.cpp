/*
 * Runs one import: reads the cards of every source into a single batch, then merges that batch
 * into the card file in one step. Checks on the card file come before any reading, and the merge
 * comes after the last source, so an exception during reading leaves before the merge is reached.
 * Each card passes through one callback, which reports it, adds up its counts and either batches
 * it or counts it as unnamed. Messages and the closing summary go to `err`.
 */
#include "interchange/import.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "cardfile/open_for_change.h"
#include "interchange/card_merge.h"
#include "interchange/formats/foreign_card_file.h"
#include "interchange/formats/format.h"
#include "interchange/summary.h"
#include "interchange/text/parse_error.h"
#include "platform/os/error.h"
#include "platform/screen/cp437_encoder.h"

namespace quendle::interchange {

namespace {

using cardfile::CardRecord;

// "FILE:LINE: NAME: ..." for a card that lost something; nothing otherwise.
// Without `verbose`, only the remarks that must always be heard. The name is
// shown in the characters of the user's locale.
void reportCard(std::ostream& err, const std::function<const platform::Cp437Encoder&()>& shown,
                const std::string& file, std::size_t place, const ImportedCard& card,
                bool verbose) {
    const bool unnamed = card.record.kind() != cardfile::RecordKind::Live;
    if (!verbose) {
        // An unnamed card is silent here, but runImport still counts it for the summary.
        if (card.remarks.empty() || unnamed) return;
    } else if (!unnamed && card.remarks.empty() && lossesOf(card).empty()) {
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
    err << ' '
        << shown().encode(cardfile::trimTrailingSpaces(card.record.field(cardfile::Field::Name)));
    // The first remark follows the name after ": ", later ones after "; ", as in "a.vcf:12: Adams,
    // Ann: one; two". Losses come last and use whichever separator is due.
    const char* between = ": ";
    for (const auto& remark : card.remarks) {
        err << between << remark;
        between = "; ";
    }
    if (verbose) {
        if (const std::string losses = lossesOf(card); !losses.empty()) err << between << losses;
    }
    err << '\n';
}

}  // namespace

int runImport(const ImportRequest& request, std::ostream& err) {
    cardfile::CardBatch incoming;
    ImportSummary summary;
    // Made only when a card is reported: most imports report none.
    std::optional<platform::Cp437Encoder> encoder;
    const std::function<const platform::Cp437Encoder&()> shown =
        [&]() -> const platform::Cp437Encoder& {
        // Once made, the encoder serves all later reports of this import.
        if (!encoder) encoder = platform::Cp437Encoder::forLocale();
        return *encoder;
    };
    const auto cardFile = cardfile::cardFileNamed(request.cardFile.string());
    for (const auto& source : request.sources) {
        std::error_code error;
        // With an error code, a path that can't be compared, such as a missing file, counts as
        // different instead of throwing; the source then goes on to readCards.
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
            // One source may hand over cards under several file names, so the place starts again
            // at 1 when the name changes. Unnamed cards take a place too, which keeps "card 3" the
            // third one handed over.
            if (file != lastFile) place = 0;
            lastFile = file;
            ++place;
            reportCard(err, shown, file, place, card, request.verbose);
            // Added before the kind is looked at, so the counts of cards left out as unnamed are
            // in the totals as well.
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
    // The batch is given away here and must not be used afterwards.
    summary.merge = mergeIntoCardFile(request.cardFile, std::move(incoming));
    err << "cardport: " << describe(summary) << '\n';
    return 0;
}

}  // namespace quendle::interchange
