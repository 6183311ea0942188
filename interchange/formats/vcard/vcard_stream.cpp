// Reads a vCard stream: a large file in parts side by side, one reader a
// processor, anything else in one pass. A part begins where one card ended
// and the next begins, so each can be read on its own; the cards are handed
// on in file order with the lines they begin on. Should a part turn out to
// have begun inside a card after all (an "END:VCARD" line inside a value),
// the reading goes on from there in one pass: what is handed on is always
// what one pass gives.
#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "interchange/formats/vcard/vcard.h"
#include "interchange/formats/vcard/vcard_reader.h"
#include "platform/os/descriptor_io.h"
#include "platform/os/error.h"
#include "platform/os/ordered_work.h"

namespace quendle::interchange {

namespace {

using Take = std::function<void(ImportedCard&&)>;

// A part's size: small enough that the cards of the parts read ahead weigh
// little, large enough that handing a part on costs nothing beside it.
constexpr std::uint64_t kPart = 256 << 10;
// A file of fewer parts is read in one pass: threads would cost more than
// they save.
constexpr std::uint64_t kFewestParts = 4;
constexpr unsigned kMostReaders = 8;

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Whether the "BEGIN:VCARD" at `at` of `window` (which starts at the file's
// beginning when `atStart`) stands on a line of its own right after a line
// "END:VCARD" and nothing but line ends, with no fold after it. Unsure near
// the window's edges counts as no.
bool beginsAfterAnEnd(std::string_view window, std::size_t at, bool atStart) {
    constexpr std::string_view kBegin = "BEGIN:VCARD";
    constexpr std::string_view kEnd = "END:VCARD";
    std::size_t before = at;
    while (before > 0 && isLineEnd(window[before - 1])) --before;
    if (before == at || before < kEnd.size()) return false;
    const std::size_t end = before - kEnd.size();
    if (window.substr(end, kEnd.size()) != kEnd) return false;
    if (end == 0 ? !atStart : !isLineEnd(window[end - 1])) return false;
    std::size_t after = at + kBegin.size();
    const std::size_t crs = after;
    while (after < window.size() && window[after] == '\r') ++after;
    if (after < window.size() && window[after] == '\n') {
        ++after;
    } else if (after > crs) {
        after = crs + 1;  // a CR alone ends the line
    } else {
        return false;
    }
    return after < window.size() && window[after] != ' ' && window[after] != '\t';
}

// The first place from `from` on and before `limit` where a card begins just
// after one ended; none when there is no such place.
std::optional<std::uint64_t> cardStartFrom(const FilePart& file, std::uint64_t from,
                                           std::uint64_t limit, const std::string& name) {
    constexpr std::size_t kWindow = 4 << 10;
    constexpr std::size_t kMargin = 64;  // seen again in the next window
    std::string window;
    std::uint64_t at = from - std::min<std::uint64_t>(kMargin, from - file.begin);
    while (true) {
        window.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, file.end - at)));
        const ssize_t n =
            platform::readAt(file.fd, window.data(), window.size(), static_cast<off_t>(at));
        if (n < 0) platform::throwErrno(name);
        window.resize(static_cast<std::size_t>(n));
        for (auto i = window.find("BEGIN:VCARD"); i != std::string::npos;
             i = window.find("BEGIN:VCARD", i + 1)) {
            if (at + i < from) continue;
            if (at + i >= limit) return std::nullopt;
            if (beginsAfterAnEnd(window, i, at == file.begin)) return at + i;
        }
        if (at + window.size() >= std::min(limit, file.end) || window.size() <= 2 * kMargin) {
            return std::nullopt;
        }
        at += window.size() - kMargin;
    }
}

// Where each part begins: the first where the stream stands, the others at a
// card's beginning near each step of kPart.
std::vector<std::uint64_t> partStarts(const FilePart& file, const std::string& name) {
    std::vector<std::uint64_t> starts{file.begin};
    for (std::uint64_t step = file.begin + kPart; step < file.end; step += kPart) {
        if (const auto start = cardStartFrom(file, step, step + kPart, name)) {
            starts.push_back(*start);
        }
    }
    return starts;
}

ParseError shifted(const ParseError& error, std::size_t lines) {
    return {error.source(), error.line() > 0 ? error.line() + lines : 0, error.problem()};
}

// One pass over `in`, its lines counted after the `lines` before it.
void readShifted(ByteStream& in, std::size_t lines, const Take& take, const BadCard* onBadCard) {
    const Take shiftedTake = [&](ImportedCard&& card) {
        card.line += lines;
        take(std::move(card));
    };
    const BadCard shiftedBad = [&](const ParseError& error) {
        (*onBadCard)(shifted(error, lines));
    };
    VcardRun run;
    try {
        readVcardRun(in, shiftedTake, onBadCard != nullptr ? &shiftedBad : nullptr, run);
    } catch (const ParseError& error) {
        throw shifted(error, lines);
    }
}

// What the reading of one part gave, its lines counted from its start.
struct PartRead {
    std::vector<std::variant<ImportedCard, ParseError>> found;  // cards and bad cards, in order
    VcardRun run;
    std::optional<ParseError> stop;  // the error that ended the reading
};

PartRead readPart(const FilePart& part, const std::string& name, bool skipBad) {
    PartRead out;
    const BadCard keep = [&](const ParseError& error) { out.found.emplace_back(error); };
    try {
        ByteStream in(part, name);
        readVcardRun(
            in, [&](ImportedCard&& card) { out.found.emplace_back(std::move(card)); },
            skipBad ? &keep : nullptr, out.run);
    } catch (const ParseError& error) {
        out.stop = error;
    }
    return out;
}

void readInParts(const FilePart& file, const std::vector<std::uint64_t>& starts,
                 const std::string& name, unsigned readers, const Take& take,
                 const BadCard* onBadCard) {
    platform::OrderedWork<PartRead> parts(readers, readers + 1);
    std::size_t next = 0;  // the next part to hand in
    std::size_t lines = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        for (; next < starts.size() && parts.hasRoom(); ++next) {
            const FilePart part{file.fd, starts[next],
                                next + 1 < starts.size() ? starts[next + 1] : file.end};
            parts.add([=, &name] { return readPart(part, name, onBadCard != nullptr); });
        }
        PartRead part = parts.takeOldest();
        if (part.run.endedInCard && i + 1 < starts.size()) {
            // The next part began inside a card: one pass from here.
            parts.stop();
            ByteStream rest(FilePart{file.fd, starts[i], file.end}, name);
            readShifted(rest, lines, take, onBadCard);
            return;
        }
        for (auto& found : part.found) {
            if (auto* card = std::get_if<ImportedCard>(&found)) {
                card->line += lines;
                take(std::move(*card));
            } else {
                (*onBadCard)(shifted(std::get<ParseError>(found), lines));
            }
        }
        if (part.stop) throw shifted(*part.stop, lines);
        lines += part.run.lines;
    }
}

}  // namespace

void streamVcards(ByteStream& in, const Take& take, const BadCard* onBadCard) {
    // A byte order mark is passed over.
    if (in.fill(3).starts_with("\xEF\xBB\xBF")) in.consume(3);
    if (const auto file = in.unreadPart();
        file && file->end - file->begin >= kFewestParts * kPart) {
        const unsigned readers = std::min(platform::processorsAtHand(), kMostReaders);
        const auto starts =
            readers > 1 ? partStarts(*file, in.name()) : std::vector<std::uint64_t>{};
        if (starts.size() > 1) {
            readInParts(*file, starts, in.name(), readers, take, onBadCard);
            return;
        }
    }
    VcardRun run;
    readVcardRun(in, take, onBadCard, run);
}

void forEachVcard(std::string_view text, std::string_view sourceName, const Take& take) {
    ByteStream in(text, std::string(sourceName));
    streamVcards(in, take);
}

std::vector<ImportedCard> readVcards(std::string_view text, std::string_view sourceName) {
    std::vector<ImportedCard> cards;
    forEachVcard(text, sourceName, [&](ImportedCard&& card) { cards.push_back(std::move(card)); });
    return cards;
}

}  // namespace quendle::interchange
