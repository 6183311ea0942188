#include "interchange/vdir/sync_state.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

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
std::string escape(std::string_view text, bool keepBlanks = false) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || (byte == ' ' && !keepBlanks) || byte >= 0x7F || c == '%') {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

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

bool unescape(std::string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
        } else if (i + 2 >= text.size() || !unhexBytes(text.substr(i + 1, 2), out)) {
            return false;
        } else {
            i += 2;
        }
    }
    return true;
}

// The first `count` blank-separated words of `line`, and the rest of it.
std::vector<std::string_view> wordsOf(std::string_view line, std::size_t count) {
    std::vector<std::string_view> words;
    for (std::size_t blank; words.size() < count && (blank = line.find(' ')) != line.npos;) {
        words.push_back(line.substr(0, blank));
        line.remove_prefix(blank + 1);
    }
    words.push_back(line);
    return words;
}

bool parseHex(std::string_view hex, std::uint64_t& value) {
    auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    return ec == std::errc() && end == hex.data() + hex.size();
}

bool parseCard(std::string_view line, bool stamped, SyncedCard& card) {
    const std::size_t before = stamped ? 4 : 3;  // the words before the card
    std::vector<std::string_view> words = wordsOf(line, before);
    if (words.size() != before + 1 || !parseHex(words[2], card.fileHash)) return false;
    if (stamped && !parseHex(words[3], card.stamp)) return false;
    std::string record;
    if (!unescape(words.back(), record) || record.size() != cardfile::kRecordSize) return false;
    card.record.setBytes(record);
    return unescape(words[0], card.href) && isVcardFileName(card.href) &&
           unescape(words[1], card.uid);
}

}  // namespace

std::string formatSyncState(const SyncState& state) {
    std::string out;
    out.reserve(64 + state.cards.size() * (cardfile::kRecordSize + 120));
    out += kHeader;
    out += '\n';
    out += kCardFileKey;
    out += escape(state.cardFile);
    out += '\n';
    for (const SyncedCard& card : state.cards) {
        char hex[17];
        out += escape(card.href);
        out += ' ';
        out += escape(card.uid);
        out += ' ';
        out.append(hex, std::to_chars(hex, hex + sizeof hex, card.fileHash, 16).ptr);
        out += ' ';
        out.append(hex, std::to_chars(hex, hex + sizeof hex, card.stamp, 16).ptr);
        out += ' ';
        out += escape(card.record.bytes(), true);
        out += '\n';
    }
    return out;
}

SyncState parseSyncState(std::string_view text, std::string_view sourceName) {
    SyncState state;
    // One line a card, after two: the entries land in place, with no copy
    // left behind by a growing vector.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    state.cards.reserve(lines > 2 ? lines - 2 : 0);
    std::size_t lineNumber = 0;
    bool stamped = true;
    auto fail = [&] {
        throw ParseError(sourceName, std::max<std::size_t>(lineNumber, 1), "not a sync state line");
    };
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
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
        } else if (SyncedCard card; parseCard(line, stamped, card)) {
            state.cards.push_back(std::move(card));
        } else {
            fail();
        }
    }
    if (lineNumber < 2) fail();
    return state;
}

}  // namespace quendle::interchange
