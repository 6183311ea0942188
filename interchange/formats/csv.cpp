#include "interchange/formats/csv.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "interchange/formats/delimited.h"
#include "interchange/text/parse_error.h"
#include "interchange/text/text_scan.h"

namespace quendle::interchange {

namespace {

using cardfile::Field;

// What a column holds, by its header name.
enum class Role { Family, Given, Middle, Name, Address, City, State, Phone, Note };
constexpr std::size_t kRoleCount = 9;

struct HeaderName {
    std::string_view name;
    Role role;
};

// In each role's order of preference.
constexpr std::array kHeaderNames{
    HeaderName{"last name", Role::Family},
    HeaderName{"family name", Role::Family},
    HeaderName{"first name", Role::Given},
    HeaderName{"given name", Role::Given},
    HeaderName{"middle name", Role::Middle},
    HeaderName{"additional name", Role::Middle},
    HeaderName{"name", Role::Name},
    HeaderName{"address", Role::Address},
    HeaderName{"street", Role::Address},
    HeaderName{"home street", Role::Address},
    HeaderName{"business street", Role::Address},
    HeaderName{"address 1 - street", Role::Address},
    HeaderName{"city", Role::City},
    HeaderName{"home city", Role::City},
    HeaderName{"business city", Role::City},
    HeaderName{"address 1 - city", Role::City},
    HeaderName{"state", Role::State},
    HeaderName{"region", Role::State},
    HeaderName{"home state", Role::State},
    HeaderName{"business state", Role::State},
    HeaderName{"address 1 - region", Role::State},
    HeaderName{"phone 1", Role::Phone},
    HeaderName{"phone 2", Role::Phone},
    HeaderName{"home phone", Role::Phone},
    HeaderName{"business phone", Role::Phone},
    HeaderName{"mobile phone", Role::Phone},
    HeaderName{"phone 1 - value", Role::Phone},
    HeaderName{"phone 2 - value", Role::Phone},
    HeaderName{"note", Role::Note},
    HeaderName{"notes", Role::Note},
};

constexpr std::string_view kExportHeader = "Name,Address,City,State,Phone 1,Phone 2,Note\r\n";

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const auto first = out.find_first_not_of(' ');
    const auto last = out.find_last_not_of(' ');
    return first == std::string::npos ? std::string{} : out.substr(first, last - first + 1);
}

// The columns of a header, by role, in order of preference.
class Columns {
public:
    explicit Columns(const std::vector<std::string>& header) : header_(header) {
        for (const auto& known : kHeaderNames) {
            for (std::size_t i = 0; i < header.size(); ++i) {
                if (lowered(header[i]) == known.name) {
                    byRole_[static_cast<std::size_t>(known.role)].push_back(i);
                }
            }
        }
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (lowered(header[i]) == "phone 1") phone1_ = i;
            if (lowered(header[i]) == "phone 2") phone2_ = i;
        }
    }

    ImportedCard map(const std::vector<std::string>& row, std::size_t line) const {
        ImportedCard card;
        card.line = line;
        auto value = [&](std::size_t column) -> const std::string& {
            static const std::string none;
            return column < row.size() ? row[column] : none;
        };
        std::vector<bool> used(row.size(), false);
        // The first value present among a role's columns.
        auto first = [&](Role role) -> std::string {
            for (auto column : columns(role)) {
                if (!isBlank(value(column))) {
                    if (column < used.size()) used[column] = true;
                    return value(column);
                }
            }
            return {};
        };
        auto set = [&](Field f, const std::string& text) {
            if (setFieldText(card.record, f, text, card.counts)) card.shortened.push_back(f);
        };

        const std::string family = first(Role::Family);
        std::string given;
        joinPresent(given, first(Role::Given), first(Role::Middle), " ");
        std::string name;
        joinPresent(name, family, given, ", ");
        if (isBlank(name)) {
            name = first(Role::Name);
        } else {
            for (auto column : columns(Role::Name)) {  // the same name in one piece
                if (column < used.size()) used[column] = true;
            }
        }
        set(Field::Name, name);
        set(Field::Address, first(Role::Address));
        set(Field::City, first(Role::City));
        set(Field::State, first(Role::State));
        set(Field::Note, first(Role::Note));

        std::vector<std::string> phones;
        for (auto column : columns(Role::Phone)) {
            // An empty "Phone 1" beside a "Phone 2" keeps its place, so that a
            // card's second phone stays second.
            const bool keepsPlace = column == phone1_ && !isBlank(value(phone2_));
            if (isBlank(value(column)) && !keepsPlace) continue;
            if (phones.size() < 2) {
                phones.push_back(value(column));
                if (column < used.size()) used[column] = true;
            }
        }
        phones.resize(2);
        set(Field::Phone1, phones[0]);
        set(Field::Phone2, phones[1]);

        for (std::size_t i = 0; i < row.size(); ++i) {
            if (used[i] || isBlank(row[i])) continue;
            card.notKept.push_back(i < header_.size() ? header_[i]
                                                      : "column " + std::to_string(i + 1));
        }
        card.counts.propertiesNotKept = static_cast<std::int64_t>(card.notKept.size());
        return card;
    }

private:
    const std::vector<std::size_t>& columns(Role role) const {
        return byRole_[static_cast<std::size_t>(role)];
    }

    std::vector<std::string> header_;
    std::array<std::vector<std::size_t>, kRoleCount> byRole_;
    std::size_t phone1_ = std::string::npos;
    std::size_t phone2_ = std::string::npos;
};

// The separator the header uses more: a semicolon or a comma.
unsigned char guessSeparator(std::string_view headerLine) {
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    for (char c : headerLine) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

int noBlanksTrimmed(unsigned char) {
    return 0;
}

// Rows from libcsv, the first taken as the header.
class RowReader {
public:
    RowReader(std::string_view source, const std::function<void(ImportedCard&&)>& take)
        : source_(source), take_(take) {}

    void read(std::string_view text) {
        csv_parser parser;
        if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
        std::unique_ptr<csv_parser, decltype(&csv_free)> owner(&parser, &csv_free);
        csv_set_delim(&parser, guessSeparator(text.substr(0, text.find('\n'))));
        csv_set_space_func(&parser, &noBlanksTrimmed);
        // Fed a line at a time, so that a failure knows its line.
        while (!text.empty()) {
            const auto end = text.find('\n');
            const auto line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
            text.remove_prefix(line.size());
            ++line_;
            if (csv_parse(&parser, line.data(), line.size(), &RowReader::endField,
                          &RowReader::endRow, this) != line.size()) {
                fail(line_, parser);
            }
        }
        if (csv_fini(&parser, &RowReader::endField, &RowReader::endRow, this) != 0) {
            fail(rowLine_, parser);
        }
    }

private:
    [[noreturn]] void fail(std::size_t line, csv_parser& parser) {
        if (csv_error(&parser) == CSV_EPARSE) {
            throw ParseError(source_, line, "a quote out of place, or a quoted field not closed");
        }
        throw std::bad_alloc();
    }

    static void endField(void* bytes, std::size_t length, void* self) {
        static_cast<RowReader*>(self)->row_.emplace_back(static_cast<const char*>(bytes), length);
    }

    static void endRow(int, void* self) { static_cast<RowReader*>(self)->endRow(); }

    void endRow() {
        if (!columns_) {
            columns_.emplace(row_);
        } else if (std::any_of(row_.begin(), row_.end(),
                               [](const auto& v) { return !isBlank(v); })) {
            take_(columns_->map(row_, rowLine_));
        }
        row_.clear();
        rowLine_ = line_ + 1;
    }

    std::string_view source_;
    const std::function<void(ImportedCard&&)>& take_;
    std::optional<Columns> columns_;
    std::vector<std::string> row_;
    std::size_t line_ = 0;
    std::size_t rowLine_ = 1;
};

bool isKnownHeaderName(std::string_view name) {
    const std::string low = lowered(name);
    return std::any_of(kHeaderNames.begin(), kHeaderNames.end(),
                       [&](const HeaderName& known) { return known.name == low; });
}

// sandrick's lines have no header: a first line of seven quoted fields is
// one of them unless most of its fields name columns.
bool isDelimitedFormat(std::string_view text) {
    auto line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto fields = delimitedFields(line);
    if (!fields) return false;
    const auto columnNames = std::count_if(fields->begin(), fields->end(), isKnownHeaderName);
    return static_cast<std::size_t>(columnNames) * 2 < cardfile::kFieldCount;
}

void appendCsvField(std::string& out, std::string_view text) {
    const bool quote = findAny(text, ",;\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

void forEachCsvCard(std::string_view text, std::string_view sourceName,
                    const std::function<void(ImportedCard&&)>& take) {
    text = withoutByteOrderMark(text);
    if (isDelimitedFormat(text)) {
        forEachDelimitedCard(text, sourceName, take);
        return;
    }
    requireUtf8(text, sourceName);
    RowReader(sourceName, take).read(text);
}

void appendCsvHeader(std::string& out) {
    out += kExportHeader;
}

void appendCsvRow(std::string& out, const cardfile::CardRecord& record) {
    bool firstField = true;
    for (Field f : cardfile::kAllFields) {
        if (!firstField) out += ',';
        firstField = false;
        appendCsvField(out, fieldText(record, f));
    }
    out += "\r\n";
}

}  // namespace quendle::interchange
