#include "interchange/formats/vcard/vcard_lines.h"

#include <algorithm>
#include <charconv>

#include "interchange/text/text_scan.h"

namespace quendle::interchange {

namespace {

// The position of the first `wanted` in `text` from `from` that is outside
// double quotes, or npos.
std::size_t findUnquoted(std::string_view text, char wanted, std::size_t from = 0) {
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == wanted && !quoted)
            return i;
    }
    return std::string_view::npos;
}

std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Calls `visit` for each comma-separated item of a parameter value.
template <typename Visit>
void forEachItem(std::string_view value, Visit visit) {
    value = unquoted(value);
    while (true) {
        const auto comma = value.find(',');
        visit(value.substr(0, comma));
        if (comma == std::string_view::npos) return;
        value.remove_prefix(comma + 1);
    }
}

void readParameter(std::string_view name, std::string_view value, Parameters& out) {
    if (value.empty()) {  // 2.1: the value stands alone
        if (equalsIgnoreCase(name, "QUOTED-PRINTABLE")) out.quotedPrintable = true;
        if (equalsIgnoreCase(name, "PREF")) out.preference = 1;
    } else if (equalsIgnoreCase(name, "ENCODING")) {
        out.quotedPrintable = equalsIgnoreCase(unquoted(value), "QUOTED-PRINTABLE");
    } else if (equalsIgnoreCase(name, "CHARSET")) {
        out.charset = unquoted(value);
    } else if (equalsIgnoreCase(name, "VALUE")) {
        out.uriValue = equalsIgnoreCase(unquoted(value), "uri");
    } else if (equalsIgnoreCase(name, "PREF")) {
        const auto text = unquoted(value);
        int rank = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rank);
        if (error == std::errc{} && end == text.data() + text.size() && rank >= 1) {
            out.preference = std::min(out.preference, rank);
        }
    } else if (equalsIgnoreCase(name, "TYPE")) {
        forEachItem(value, [&](std::string_view item) {
            if (equalsIgnoreCase(item, "PREF")) out.preference = 1;
        });
    }
}

// The line end that `at` begins with: CRs before an LF end one line (CR CR
// LF as some phones write it); a CR without an LF after it ends a line by
// itself. `complete` when nothing follows `at`; its first `crs` bytes are
// known to be CRs.
struct LineEnd {
    static constexpr std::size_t kUntold = std::string_view::npos;
    std::size_t length = 0;        // kUntold: the CRs run to the end of `at`
    std::size_t loneCrsAfter = 0;  // CRs right after it that end lines alone
};

LineEnd lineEndAt(std::string_view at, bool complete, std::size_t crs = 0) {
    crs = std::min(at.find_first_not_of('\r', crs), at.size());
    if (crs < at.size() && at[crs] == '\n') return {crs + 1, 0};
    if (crs == at.size() && !complete) return {LineEnd::kUntold, 0};
    return {std::min<std::size_t>(crs, 1), crs > 0 ? crs - 1 : 0};
}

}  // namespace

std::string_view ContentLines::piece(bool& ended) {
    std::string_view at = in_.fill(2);
    const std::size_t end = findEither(at, '\r', '\n');
    ended = end != std::string_view::npos || at.size() < 2;
    if (end != std::string_view::npos) return at.substr(0, end);
    // The last byte waits for the next piece, so that an "=" before a line
    // end is seen with it.
    return ended ? at : at.substr(0, at.size() - 1);
}

void ContentLines::endPhysical() {
    ++number_;
    if (loneCrs_ > 0) {  // seen with an earlier line end
        --loneCrs_;
        in_.consume(1);
        return;
    }
    // A run of CRs is read on until what follows it tells how it ends.
    std::string_view at = in_.fill(1);
    LineEnd end = lineEndAt(at, at.empty());
    while (end.length == LineEnd::kUntold) {
        const std::size_t crs = at.size();
        at = in_.fill(crs + 1);
        end = lineEndAt(at, at.size() == crs, crs);
    }
    in_.consume(end.length);
    loneCrs_ = end.loneCrsAfter;
}

// After a physical line: whether the logical line goes on, past a fold's
// blank or a soft line break.
bool ContentLines::continues(bool softBreak) {
    const std::string_view at = in_.fill(1);
    if (at.empty()) return false;
    if (softBreak) return true;
    if (at.front() != ' ' && at.front() != '\t') return false;
    if (!keepFoldBlank_) in_.consume(1);
    return true;
}

bool ContentLines::next(std::size_t& number) {
    while (true) {
        const std::string_view at = in_.fill(1);
        if (at.empty()) return false;
        const std::size_t start = at.find_first_not_of(" \t");
        if (start == std::string_view::npos) {
            in_.consume(at.size());
            continue;
        }
        in_.consume(start);
        if (at[start] != '\r' && at[start] != '\n') {
            number = number_ + 1;
            return true;
        }
        endPhysical();
    }
}

bool ContentLines::peekWhole(std::string_view& line) {
    const std::string_view at = in_.available();
    const std::size_t end = findEither(at, '\r', '\n');
    if (end == std::string_view::npos) return false;
    const LineEnd lineEnd = lineEndAt(at.substr(end), false);
    if (lineEnd.length == LineEnd::kUntold) return false;  // not at hand whole
    const std::size_t next = end + lineEnd.length;
    // The byte after it tells whether the line is folded.
    if (next == at.size() || at[next] == ' ' || at[next] == '\t') return false;
    line = at.substr(0, end);
    wholeLength_ = next;
    wholeLoneCrs_ = lineEnd.loneCrsAfter;
    return true;
}

void ContentLines::takeWhole() {
    in_.consume(wholeLength_);
    ++number_;
    loneCrs_ = wholeLoneCrs_;
}

bool ContentLines::readHead(std::string& head, std::size_t limit) {
    head.clear();
    bool inParameters = false;
    bool quoted = false;
    while (true) {
        bool ended = false;
        const std::string_view part = piece(ended);
        for (std::size_t i = 0; i < part.size(); ++i) {
            const char c = part[i];
            if (c == ':' && !quoted) {
                head.append(part.substr(0, i));
                in_.consume(i + 1);
                return true;
            }
            if (c == ';') inParameters = true;
            if (c == '"' && inParameters) quoted = !quoted;
        }
        head.append(part);
        in_.consume(part.size());
        if (head.size() > limit) return false;
        if (ended) {
            endPhysical();
            if (!continues(false)) return false;
        }
    }
}

template <typename Take>
void ContentLines::walkValue(bool softBreaks, Take take) {
    while (true) {
        bool ended = false;
        std::string_view part = piece(ended);
        in_.consume(part.size());
        const bool softBreak = ended && softBreaks && part.ends_with('=');
        if (softBreak) part.remove_suffix(1);
        take(part);
        if (ended) {
            endPhysical();
            if (!continues(softBreak)) return;
        }
    }
}

bool ContentLines::readValue(std::string& value, std::size_t limit, bool softBreaks) {
    value.clear();
    bool fits = true;
    walkValue(softBreaks, [&](std::string_view part) {
        if (!fits) return;
        if (value.size() + part.size() > limit) {
            fits = false;
            return;
        }
        value.append(part);
    });
    return fits;
}

void ContentLines::skipValue(bool softBreaks) {
    walkValue(softBreaks, [](std::string_view) {});
}

bool splitContentLine(std::string_view line, ContentLine& out) {
    const auto nameEnd = findEither(line, ';', ':');
    if (nameEnd == std::string_view::npos) return false;
    auto name = line.substr(0, nameEnd);
    const auto dot = name.rfind('.');
    out.group = dot == std::string_view::npos ? std::string_view{} : name.substr(0, dot);
    out.name = dot == std::string_view::npos ? name : name.substr(dot + 1);
    const auto colon = line[nameEnd] == ':' ? nameEnd : findUnquoted(line, ':', nameEnd);
    if (colon == std::string_view::npos) return false;
    out.parameters = line.substr(nameEnd, colon - nameEnd);
    out.value = line.substr(colon + 1);
    return true;
}

Parameters readParameters(std::string_view parameters) {
    Parameters out;
    if (parameters.empty()) return out;
    // Each parameter starts at a ";" outside quotes.
    auto pos = findUnquoted(parameters, ';');
    while (pos != std::string_view::npos) {
        const auto next = findUnquoted(parameters, ';', pos + 1);
        const auto parameter = parameters.substr(
            pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1);
        const auto equals = parameter.find('=');
        if (equals == std::string_view::npos) {
            readParameter(parameter, {}, out);
        } else {
            readParameter(parameter.substr(0, equals), parameter.substr(equals + 1), out);
        }
        pos = next;
    }
    return out;
}

}  // namespace quendle::interchange
