// The table of the formats cardport reads and writes: one row a format, with
// its name, the extensions of its files, how its text is told, its reader and
// its writer. A new format is a file of its own and a row here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cardfile/card_record.h"
#include "interchange/text/byte_stream.h"
#include "interchange/text/imported_card.h"
#include "interchange/text/parse_error.h"

namespace quendle::interchange {

// Each card read, with the name of the file it came from.
using CardTaker = std::function<void(const std::string& file, ImportedCard&&)>;
// Writes cards one after another into a text handed on in blocks. Each card
// is first told its place, in order, and may then be written on any thread,
// beside others: what a writer counts from card to card, it counts in place().
class CardWriter {
public:
    virtual ~CardWriter() = default;
    virtual void start(std::string& /*out*/) {}
    // What the card's place among the cards before it means to the writer.
    virtual std::size_t place(const cardfile::CardRecord& /*record*/) { return 0; }
    virtual void card(std::string& out, const cardfile::CardRecord& record,
                      std::size_t place) const = 0;
    virtual void end(std::string& /*out*/, std::int64_t /*count*/) {}
};

struct FormatRow {
    std::string_view name;         // as --from and --to name it
    std::string_view displayName;  // as a message names it
    // Of its files, with the dot, in any case; none for a directory.
    std::span<const std::string_view> extensions;
    bool directory;  // a source that is a directory is of this format
    // Whether text is of this format, from its first bytes (a byte order mark
    // and leading blanks gone); null when the content never tells.
    bool (*recognises)(std::string_view start);
    // Reads every card of `source`, whose bytes `in` holds (none for a
    // directory). Throws ParseError and platform::Error.
    void (*read)(const std::filesystem::path& source, ByteStream* in, const CardTaker& take,
                 const BadCard* onBadCard);
    // Null for a format that is only read. `cardFile` is the descriptor of
    // the card file written out, which a writer that needs to know whether
    // its cards come in the card manager's name order reads through first.
    std::unique_ptr<CardWriter> (*writer)(int cardFile);
};

using Format = const FormatRow*;

// The format of that name; null for another.
Format formatNamed(std::string_view name);

// "vcard|csv|json|vdir", the formats read (or only those written).
std::string formatNames(bool writtenOnly);

// A source's format: a directory's, else its extension's; null when neither
// tells, for the content to tell.
Format formatOfPath(const std::filesystem::path& path);

// Text's format from its first bytes: the first row that recognises it.
Format formatOfContent(std::string_view text);

// Every card of `source` ("-" for standard input) in `format`, else the one
// its name or content tells, handed on with the file it came from.
void readCards(const std::filesystem::path& source, Format format, const CardTaker& take,
               const BadCard* onBadCard = nullptr);

}  // namespace quendle::interchange
