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

}  // namespace

ContentLines::ContentLines(std::string_view text) : text_(text) {}

std::string_view ContentLines::physical() {
    const auto end = text_.find('\n', pos_);
    auto line =
        text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++number_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool ContentLines::atFold() const {
    return pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t');
}

bool ContentLines::next(std::string_view& line, std::size_t& number) {
    if (pos_ >= text_.size()) return false;
    line = physical();
    number = number_;
    if (!atFold()) return true;
    unfolded_.assign(line);
    while (atFold()) {
        auto more = physical();
        if (!keepFoldBlank_) more.remove_prefix(1);
        unfolded_ += more;
    }
    line = unfolded_;
    return true;
}

bool ContentLines::joinNext(std::string& line) {
    if (pos_ >= text_.size()) return false;
    line += physical();
    return true;
}

bool splitContentLine(std::string_view line, ContentLine& out) {
    const auto nameEnd = findAny(line, ";:");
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
