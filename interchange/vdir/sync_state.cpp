/*
 * Turns the sync state into lines of text and back. A full text is a header, the card file's name
 * and one line a card; after these may come appended lines that each set or remove one entry, so a
 * small change needs no full rewrite. Escaping leaves no line break or blank inside a file name or
 * UID, which lets the reader split on both. The parser collects the entries and the appended
 * changes separately, and applies the changes once the whole text is read.
 */
#include "interchange/vdir/sync_state.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "interchange/text/parse_error.h"
#include "interchange/vdir/vdir.h"

namespace quendle::interchange {

namespace {

// Version 1 had no stamps: its files are read once more.
constexpr std::string_view kHeader = "cardport sync state 2";
constexpr std::string_view kFirstHeader = "cardport sync state 1";
constexpr std::string_view kCardFileKey = "card-file ";
constexpr char kHexDigits[] = "0123456789abcdef";

// Names, UIDs and cards may hold any byte: line breaks, other control bytes
// and bytes outside ASCII are written as %XX, and so are blanks but in the
// card, the rest of its line, so that every entry stays one line.
void appendEscaped(std::string& out, std::string_view text, bool keepBlanks = false) {
    std::size_t run = 0;  // the start of the bytes that stand for themselves
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte > ' ' && byte < 0x7F && byte != '%') continue;
        if (byte == ' ' && keepBlanks) continue;
        // Copies the pending run of plain bytes, then the escape: "a b.vcf" gives "a", "%20" and,
        // after the loop, "b.vcf". If the last byte was escaped, run equals the size and the final
        // append adds nothing.
        out.append(text, run, i - run);
        out += '%';
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 15];
        run = i + 1;
    }
    out.append(text, run);
}

std::string escape(std::string_view text) {
    std::string out;
    appendEscaped(out, text);
    return out;
}

// Takes lower case only, the form kHexDigits writes; -1 marks any other character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unhexBytes(std::string_view hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = hexValue(hex[i]);
        int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Appends to `out`, which keeps what was decoded so far when the result is false, so callers drop
// it on failure.
bool unescape(std::string_view text, std::string& out) {
    out.reserve(out.size() + text.size());
    while (true) {
        const std::size_t at = text.find('%');
        out.append(text.substr(0, at));
        if (at == std::string_view::npos) return true;
        // A '%' needs two characters after it: "%4" has size 2 and fails here, "%41" has size 3
        // and goes on.
        if (at + 2 >= text.size() || !unhexBytes(text.substr(at + 1, 2), out)) return false;
        text.remove_prefix(at + 3);
    }
}

// The first `count` blank-separated words of `line`, and the rest of it.
std::vector<std::string_view> wordsOf(std::string_view line, std::size_t count) {
    std::vector<std::string_view> words;
    for (std::size_t blank; words.size() < count && (blank = line.find(' ')) != line.npos;) {
        words.push_back(line.substr(0, blank));
        line.remove_prefix(blank + 1);
    }
    // The rest is pushed even when empty, so the result has count + 1 parts only if `count` blanks
    // were found: "a b c d" with 2 gives "a", "b" and "c d". The rest keeps its blanks, which is
    // why the card stands last on its line.
    words.push_back(line);
    return words;
}

bool parseHex(std::string_view hex, std::uint64_t& value) {
    auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    // Requiring the end to be reached refuses a word with trailing junk; an empty word or a value
    // over 64 bits fails through ec.
    return ec == std::errc() && end == hex.data() + hex.size();
}

bool parseCard(std::string_view line, bool stamped, SyncedCard& card) {
    const std::size_t before = stamped ? 4 : 3;  // the words before the card
    std::vector<std::string_view> words = wordsOf(line, before);
    // Too few blanks give fewer parts, so this size check must come before words[2] and words[3]
    // are read. An unstamped line leaves the stamp at 0.
    if (words.size() != before + 1 || !parseHex(words[2], card.fileHash)) return false;
    if (stamped && !parseHex(words[3], card.stamp)) return false;
    std::string record;
    if (!unescape(words.back(), record) || record.size() != cardfile::kRecordSize) return false;
    card.record.setBytes(record);
    // The name is checked after unescaping, since an escape such as %2f could otherwise bring in a
    // slash. The check also refuses an empty name, which Changes::applyTo relies on.
    return unescape(words[0], card.href) && isVcardFileName(card.href) &&
           unescape(words[1], card.uid);
}

}  // namespace

// A blank begins an appended line: no entry's line begins so, its name
// having its blanks escaped.
namespace {

constexpr std::string_view kSetKey = " + ";
constexpr std::string_view kRemoveKey = " - ";

void appendEntry(std::string& out, const SyncedCard& card) {
    // A 64-bit value has at most 16 hex digits, and to_chars writes no terminator; the returned
    // pointer marks the end.
    char hex[17];
    appendEscaped(out, card.href);
    out += ' ';
    appendEscaped(out, card.uid);
    out += ' ';
    out.append(hex, std::to_chars(hex, hex + sizeof hex, card.fileHash, 16).ptr);
    out += ' ';
    out.append(hex, std::to_chars(hex, hex + sizeof hex, card.stamp, 16).ptr);
    out += ' ';
    appendEscaped(out, card.record.bytes(), true);
    out += '\n';
}

}  // namespace

std::string formatSyncState(const SyncState& state) {
    std::vector<const SyncedCard*> cards;
    cards.reserve(state.cards.size());
    for (const SyncedCard& card : state.cards) cards.push_back(&card);
    return formatSyncState(state.cardFile, cards);
}

std::string formatSyncState(std::string_view cardFile,
                            const std::vector<const SyncedCard*>& cards) {
    std::string out;
    // Only an estimate: heavy escaping can make a line longer, and the string then grows.
    out.reserve(64 + cards.size() * (cardfile::kRecordSize + 120));
    out += kHeader;
    out += '\n';
    out += kCardFileKey;
    out += escape(cardFile);
    out += '\n';
    for (const SyncedCard* card : cards) appendEntry(out, *card);
    return out;
}

// Gives only the lines to append, without a header. Removals come after the sets, so a file named
// in both ends up removed.
std::string formatSyncChanges(const std::vector<const SyncedCard*>& set,
                              const std::vector<std::string_view>& removed) {
    std::string out;
    for (const SyncedCard* card : set) {
        out += kSetKey;
        appendEntry(out, *card);
    }
    for (std::string_view href : removed) {
        out += kRemoveKey;
        appendEscaped(out, href);
        out += '\n';
    }
    return out;
}

namespace {

// The appended lines, gathered as they come (the last for a file counts),
// then applied to the entries in one pass.
class Changes {
public:
    void set(SyncedCard&& card) {
        // The name is copied because the card moved into the slot must still carry its own.
        std::string href = card.href;
        take(std::move(href)) = std::move(card);
    }
    void remove(std::string&& href) { take(std::move(href)).reset(); }

    // Changes entries in place, so the others keep their order, and appends new ones. Entries a,
    // b, c with lines that set b, remove a and set d become b, c, d.
    void applyTo(std::vector<SyncedCard>& cards) {
        if (last_.empty()) return;
        bool dropped = false;
        for (SyncedCard& card : cards) {
            auto found = last_.find(card.href);
            if (found == last_.end()) continue;
            if (found->second) {
                card = std::move(*found->second);
            } else {
                // An empty name can serve as the mark because parseCard lets none through.
                card.href.clear();  // dropped below
                dropped = true;
            }
            // What is left in the map after this loop names no existing entry: a set there is a
            // new card, a removal has nothing to remove.
            last_.erase(found);
        }
        if (dropped) std::erase_if(cards, [](const SyncedCard& c) { return c.href.empty(); });
        // Walks the names as first seen, since the map's own order is unspecified.
        for (const std::string& href : order_) {
            auto found = last_.find(href);
            if (found != last_.end() && found->second) cards.push_back(std::move(*found->second));
        }
    }

private:
    // Returns the one slot for a file, so a later line overwrites an earlier one. A new slot is
    // empty, which means removed.
    std::optional<SyncedCard>& take(std::string&& href) {
        auto [at, added] = last_.try_emplace(href);
        if (added) order_.push_back(std::move(href));
        return at->second;
    }

    std::unordered_map<std::string, std::optional<SyncedCard>> last_;
    std::vector<std::string> order_;  // the files named, in the order first named
};

}  // namespace

SyncState parseSyncState(std::string_view text, std::string_view sourceName) {
    SyncState state;
    // One line a card, after two: the entries land in place, with no copy
    // left behind by a growing vector.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    // The guard keeps the unsigned subtraction from wrapping on a text of fewer than two lines.
    state.cards.reserve(lines > 2 ? lines - 2 : 0);
    std::size_t lineNumber = 0;
    bool stamped = true;
    auto fail = [&] {
        throw ParseError(sourceName, std::max<std::size_t>(lineNumber, 1), "not a sync state line");
    };
    Changes changes;
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        // A last line without its line break that begins with a blank is an append cut short: it
        // is dropped and the lines before it count. Any other unfinished line is an error.
        if (end == std::string_view::npos && lineNumber > 2 && text.starts_with(' ')) break;
        if (end == std::string_view::npos) fail();  // cut short
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (lineNumber == 1) {
            stamped = line == kHeader;
            if (!stamped && line != kFirstHeader) fail();
        } else if (lineNumber == 2) {
            if (!line.starts_with(kCardFileKey) ||
                !unescape(line.substr(kCardFileKey.size()), state.cardFile)) {
                fail();
            }
        } else if (line.starts_with(kSetKey)) {
            SyncedCard card;
            if (!stamped || !parseCard(line.substr(kSetKey.size()), true, card)) fail();
            changes.set(std::move(card));
            ++state.appended;
        } else if (line.starts_with(kRemoveKey)) {
            std::string href;
            if (!unescape(line.substr(kRemoveKey.size()), href)) fail();
            changes.remove(std::move(href));
            ++state.appended;
        } else if (SyncedCard card; state.appended == 0 && parseCard(line, stamped, card)) {
            state.cards.push_back(std::move(card));
        } else {
            fail();
        }
    }
    if (lineNumber < 2) fail();
    changes.applyTo(state.cards);
    return state;
}

}  // namespace quendle::interchange
