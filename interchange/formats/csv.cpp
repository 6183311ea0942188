/*
 * Reads cards out of CSV text and writes card records back as CSV rows. Reading first tells the
 * headerless seven-field format from CSV with a header. The latter goes to libcsv a line at a
 * time, whose callbacks collect fields into a row; the first row builds a Columns, and later rows
 * that are not blank are mapped to cards and passed to the caller. Mapping fills name, note,
 * address and phones, marks the columns it used, and lists what is left as not kept. Writing
 * appends to the caller's string, in a column order that header and rows must share.
 */
#include "interchange/formats/csv.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "interchange/formats/delimited.h"
#include "interchange/text/fallback_name.h"
#include "interchange/text/parse_error.h"
#include "interchange/text/phone_field.h"
#include "interchange/text/postal_code.h"
#include "interchange/text/text_scan.h"
#include "platform/screen/cp437.h"

namespace quendle::interchange {

namespace {

using cardfile::Field;

// What a column holds, by its header name.
enum class Role {
    Family,
    Given,
    Middle,
    Name,
    Organisation,
    Email,
    Street,
    Street2,
    City,
    State,
    PostalCode,
    FormattedAddress,  // the whole address in one piece
    Phone,
    Note,
};
constexpr std::size_t kRoleCount = 14;

// The address columns come in sets (Home, Work): a card takes one whole set.
enum class AddressSet { Plain, Home, Work };
constexpr std::size_t kAddressSetCount = 3;

// The name is compared with lowered header text, so it must be in lower case without outer spaces
// or it never matches. The set counts for address roles only.
struct HeaderName {
    std::string_view name;
    Role role;
    AddressSet set = AddressSet::Plain;
};

// Decides which table a column goes into. An address role left out here would land in byRole_,
// where mapAddress does not look.
constexpr bool isAddressRole(Role role) {
    return role == Role::Street || role == Role::Street2 || role == Role::City ||
           role == Role::State || role == Role::PostalCode || role == Role::FormattedAddress;
}

// In each role's order of preference. The web-mail layout's "Phone N -
// Value" columns come after these phones (phoneColumnNumber).
constexpr std::array kHeaderNames{
    HeaderName{"last name", Role::Family},
    HeaderName{"family name", Role::Family},
    HeaderName{"first name", Role::Given},
    HeaderName{"given name", Role::Given},
    HeaderName{"middle name", Role::Middle},
    HeaderName{"additional name", Role::Middle},
    HeaderName{"name", Role::Name},
    HeaderName{"display name", Role::Name},
    HeaderName{"organization 1 - name", Role::Organisation},
    HeaderName{"organization", Role::Organisation},
    HeaderName{"organisation", Role::Organisation},
    HeaderName{"company", Role::Organisation},
    HeaderName{"e-mail 1 - value", Role::Email},
    HeaderName{"primary email", Role::Email},
    HeaderName{"e-mail address", Role::Email},
    HeaderName{"email address", Role::Email},
    HeaderName{"email", Role::Email},
    HeaderName{"e-mail", Role::Email},
    HeaderName{"address", Role::Street},
    HeaderName{"street", Role::Street},
    HeaderName{"address 1 - street", Role::Street},
    HeaderName{"address 1 - extended address", Role::Street2},
    HeaderName{"address 1 - formatted", Role::FormattedAddress},
    HeaderName{"city", Role::City},
    HeaderName{"address 1 - city", Role::City},
    HeaderName{"state", Role::State},
    HeaderName{"region", Role::State},
    HeaderName{"address 1 - region", Role::State},
    HeaderName{"postal code", Role::PostalCode},
    HeaderName{"zip code", Role::PostalCode},
    HeaderName{"zip", Role::PostalCode},
    HeaderName{"address 1 - postal code", Role::PostalCode},
    HeaderName{"home street", Role::Street, AddressSet::Home},
    HeaderName{"home address", Role::Street, AddressSet::Home},
    HeaderName{"home street 2", Role::Street2, AddressSet::Home},
    HeaderName{"home address 2", Role::Street2, AddressSet::Home},
    HeaderName{"home city", Role::City, AddressSet::Home},
    HeaderName{"home state", Role::State, AddressSet::Home},
    HeaderName{"home postal code", Role::PostalCode, AddressSet::Home},
    HeaderName{"home zipcode", Role::PostalCode, AddressSet::Home},
    HeaderName{"business street", Role::Street, AddressSet::Work},
    HeaderName{"work address", Role::Street, AddressSet::Work},
    HeaderName{"business street 2", Role::Street2, AddressSet::Work},
    HeaderName{"work address 2", Role::Street2, AddressSet::Work},
    HeaderName{"business city", Role::City, AddressSet::Work},
    HeaderName{"work city", Role::City, AddressSet::Work},
    HeaderName{"business state", Role::State, AddressSet::Work},
    HeaderName{"work state", Role::State, AddressSet::Work},
    HeaderName{"business postal code", Role::PostalCode, AddressSet::Work},
    HeaderName{"work zipcode", Role::PostalCode, AddressSet::Work},
    HeaderName{"phone 1", Role::Phone},
    HeaderName{"phone 2", Role::Phone},
    HeaderName{"home phone", Role::Phone},
    HeaderName{"business phone", Role::Phone},
    HeaderName{"work phone", Role::Phone},
    HeaderName{"mobile phone", Role::Phone},
    HeaderName{"mobile number", Role::Phone},
    HeaderName{"note", Role::Note},
    HeaderName{"notes", Role::Note},
};

// Several numbers in one cell, as the web-mail layout writes them.
constexpr std::string_view kNumbersBetween = ":::";

// The order is that of appendCsvRow: the seven fields with the postal code put in after the state.
// These names are also in kHeaderNames, so the columns are recognised when an exported file is
// read back in.
constexpr std::string_view kExportHeader =
    "Name,Address,City,State,Postal Code,Phone 1,Phone 2,Note\r\n";

// Lowers ASCII letters and drops outer spaces, leaving the bytes of other characters as they are,
// so " E-Mail " becomes "e-mail". A text of spaces alone becomes empty.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const auto first = out.find_first_not_of(' ');
    const auto last = out.find_last_not_of(' ');
    return first == std::string::npos ? std::string{} : out.substr(first, last - first + 1);
}

// N of a "phone N - value" column, 0 for another name.
std::size_t phoneColumnNumber(std::string_view name) {
    constexpr std::string_view kStart = "phone ", kEnd = " - value";
    if (!name.starts_with(kStart) || !name.ends_with(kEnd)) return 0;
    // In "phone - value" the start and the end share a space, so the length wraps round to npos
    // and the piece is "- value"; its 7 characters are turned away below.
    const auto digits = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
    // Three digits keep n below 1000, so it cannot overflow. "phone 12 - value" gives 12; number 0
    // counts as no phone column.
    if (digits.empty() || digits.size() > 3) return 0;
    std::size_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

// The numbers of one cell, split at ":::".
std::vector<std::string_view> numbersOf(std::string_view cell) {
    // These are views into the cell's text, which must outlive them. "555-0100:::555-0101" gives
    // two numbers, and an empty piece, as after a final ":::", is passed over.
    std::vector<std::string_view> numbers;
    while (true) {
        const auto at = cell.find(kNumbersBetween);
        const auto number = trimmedBlanks(cell.substr(0, at));
        if (!number.empty()) numbers.push_back(number);
        if (at == std::string_view::npos) return numbers;
        cell.remove_prefix(at + kNumbersBetween.size());
    }
}

// The columns of a header, by role, in order of preference.
class Columns {
public:
    explicit Columns(const std::vector<std::string>& header) : header_(header) {
        std::vector<std::string> names;
        for (const auto& column : header) names.push_back(lowered(column));
        // The table is the outer loop, so preference follows kHeaderNames and not the file: with
        // "Email,E-mail Address" the list for e-mail is columns 1, 0. Columns of the same name
        // keep the file's order.
        for (const auto& known : kHeaderNames) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i] != known.name) continue;
                if (isAddressRole(known.role)) {
                    addressColumns(known.set, known.role).push_back(i);
                } else {
                    byRole_[static_cast<std::size_t>(known.role)].push_back(i);
                }
            }
        }
        // "Phone N - Value", after the named ones, in their order.
        std::vector<std::pair<std::size_t, std::size_t>> numbered;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (const auto n = phoneColumnNumber(names[i]); n > 0) numbered.emplace_back(n, i);
        }
        // Sorts by N as a number, then by column, so 2 comes before 10 wherever they stand in the
        // header.
        std::sort(numbered.begin(), numbered.end());
        for (const auto& [n, i] : numbered)
            byRole_[static_cast<std::size_t>(Role::Phone)].push_back(i);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == "phone 1") phone1_ = i;
            if (names[i] == "phone 2") phone2_ = i;
        }
    }

    // Builds one card from a row, which may be shorter or longer than the header. The name columns
    // are tried before other sources of a name, and the list of losses comes last, since the steps
    // before it mark the columns they used.
    ImportedCard map(const std::vector<std::string>& row, std::size_t line) const {
        ImportedCard card;
        card.line = line;
        // A column past the end of the row reads as empty, and so does npos, the answer of
        // firstPresent when it finds nothing; callers rely on that. The static string keeps the
        // returned reference valid.
        auto value = [&](std::size_t column) -> const std::string& {
            static const std::string none;
            return column < row.size() ? row[column] : none;
        };
        std::vector<bool> used(row.size(), false);
        auto use = [&](std::size_t column) {
            if (column < used.size()) used[column] = true;
        };
        std::vector<std::size_t> numbersNotKept(row.size(), 0);
        // The first value present among `columns`.
        auto firstOf = [&](const std::vector<std::size_t>& columns) -> std::string {
            for (auto column : columns) {
                if (!isBlank(value(column))) {
                    use(column);
                    return value(column);
                }
            }
            return {};
        };
        auto first = [&](Role role) { return firstOf(columns(role)); };
        auto set = [&](Field f, const std::string& text) {
            if (setFieldText(card.record, f, text, card.counts)) card.shortened.push_back(f);
        };

        // Parts win over a name in one piece: "Doe", "Ann" and "B" become "Doe, Ann B". The Name
        // columns are read only when the parts are all blank.
        const std::string family = first(Role::Family);
        std::string given;
        joinPresent(given, first(Role::Given), first(Role::Middle), " ");
        std::string name;
        joinPresent(name, family, given, ", ");
        if (isBlank(name)) {
            name = first(Role::Name);
        } else {
            for (auto column : columns(Role::Name)) use(column);  // the same name in one piece
        }
        set(Field::Name, name);
        set(Field::Note, first(Role::Note));
        mapAddress(card, value, use);
        const std::string firstNumber = mapPhones(card, row, value, use, numbersNotKept);

        // A record that is not live by now got no name from its columns, so one is sought in the
        // organisation, the e-mail or the first number. Just the column that gave the name is
        // marked; the other stays in the list of losses. A phone column needs no mark here, as
        // mapPhones has set it.
        if (card.record.kind() != cardfile::RecordKind::Live) {
            const auto& organisations = columns(Role::Organisation);
            const auto& emails = columns(Role::Email);
            std::size_t organisation = firstPresent(organisations, value);
            std::size_t email = firstPresent(emails, value);
            switch (nameFromOthers(card, value(organisation), value(email), firstNumber)) {
                case NameSource::Organisation:
                    use(organisation);
                    break;
                case NameSource::Email:
                    use(email);
                    break;
                default:
                    break;
            }
        }

        // Lists losses in column order under the header's own spelling. Three numbers in a single
        // phone column list that column once, for the third. numbersNotKept is above 0 only for
        // columns found in the header, so header_[i] is in range there.
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Each number of a cell past the second phone is one not kept.
            for (std::size_t n = 0; n < numbersNotKept[i]; ++n) card.notKept.push_back(header_[i]);
            if (used[i] || isBlank(row[i])) continue;
            card.notKept.push_back(i < header_.size() ? header_[i]
                                                      : "column " + std::to_string(i + 1));
        }
        card.counts.propertiesNotKept += static_cast<std::int64_t>(card.notKept.size());
        return card;
    }

private:
    const std::vector<std::size_t>& columns(Role role) const {
        return byRole_[static_cast<std::size_t>(role)];
    }
    std::vector<std::size_t>& addressColumns(AddressSet set, Role role) {
        return addresses_[static_cast<std::size_t>(set)][static_cast<std::size_t>(role)];
    }
    const std::vector<std::size_t>& addressColumns(AddressSet set, Role role) const {
        return addresses_[static_cast<std::size_t>(set)][static_cast<std::size_t>(role)];
    }

    template <typename Value>
    static std::size_t firstPresent(const std::vector<std::size_t>& columns, const Value& value) {
        for (auto column : columns) {
            if (!isBlank(value(column))) return column;
        }
        return std::string::npos;
    }

    // The first address set with a value (plain, then Home, then Work), its
    // postal code kept where it fits; the other sets stay not kept. The
    // address in one piece is the same address: the street when the set has
    // no street, city, state or code of its own.
    template <typename Value, typename Use>
    void mapAddress(ImportedCard& card, const Value& value, const Use& use) const {
        constexpr Role kParts[] = {Role::Street, Role::Street2, Role::City, Role::State,
                                   Role::PostalCode};
        // Sets are not mixed: a row with no plain address but a Home City and a Business Street
        // gives a card with the city alone, and the street is listed as not kept.
        for (std::size_t s = 0; s < kAddressSetCount; ++s) {
            const auto set = static_cast<AddressSet>(s);
            auto present = [&](Role role) {
                return firstPresent(addressColumns(set, role), value) != std::string::npos;
            };
            const bool hasParts = std::any_of(std::begin(kParts), std::end(kParts), present);
            if (!hasParts && !present(Role::FormattedAddress)) continue;
            auto take = [&](Role role) -> std::string {
                const auto column = firstPresent(addressColumns(set, role), value);
                if (column == std::string::npos) return {};
                if (role != Role::PostalCode) use(column);
                return value(column);
            };
            auto setField = [&](Field f, const std::string& text) {
                if (setFieldText(card.record, f, text, card.counts)) card.shortened.push_back(f);
            };
            if (!hasParts) {
                setField(Field::Address, take(Role::FormattedAddress));
                return;
            }
            take(Role::FormattedAddress);
            std::string street;
            joinPresent(street, take(Role::Street), take(Role::Street2), ", ");
            setField(Field::Address, street);
            setField(Field::City, take(Role::City));
            setField(Field::State, take(Role::State));
            // The card has no field for the code, so keepPostalCode must find room for it once
            // city and state are set. The column is marked only on success; a code that does not
            // fit is then listed as not kept.
            const auto code = firstPresent(addressColumns(set, Role::PostalCode), value);
            if (code != std::string::npos && keepPostalCode(card, value(code))) use(code);
            return;
        }
    }

    // Phone 1 and phone 2 from the phone columns in order, a cell of several
    // numbers giving each in turn; a number past the second is not kept.
    // Returns the first number, for a card that has no name.
    template <typename Value, typename Use>
    std::string mapPhones(ImportedCard& card, const std::vector<std::string>& row,
                          const Value& value, const Use& use,
                          std::vector<std::size_t>& numbersNotKept) const {
        std::vector<std::string_view> phones;
        std::string firstNumber;
        for (auto column : columns(Role::Phone)) {
            // An empty "Phone 1" beside a "Phone 2" keeps its place, so that a
            // card's second phone stays second.
            if (column == phone1_ && isBlank(value(column)) && !isBlank(value(phone2_))) {
                // The empty entry takes up one of the two places: with Phone 1 empty, Phone 2
                // "555-0102" and a mobile number, the card gets a second phone alone and the
                // mobile number is not kept.
                phones.emplace_back();
                continue;
            }
            if (column >= row.size() || isBlank(row[column])) continue;
            use(column);
            for (const auto number : numbersOf(row[column])) {
                if (firstNumber.empty()) firstNumber = number;
                if (phones.size() < 2)
                    phones.push_back(number);
                else
                    ++numbersNotKept[column];
            }
        }
        phones.resize(2);
        setPhoneText(card, Field::Phone1, phones[0]);
        setPhoneText(card, Field::Phone2, phones[1]);
        return firstNumber;
    }

    std::vector<std::string> header_;
    std::array<std::vector<std::size_t>, kRoleCount> byRole_;
    std::array<std::array<std::vector<std::size_t>, kRoleCount>, kAddressSetCount> addresses_;
    // npos matches no column and reads as blank, so a header without these names needs no special
    // case.
    std::size_t phone1_ = std::string::npos;
    std::size_t phone2_ = std::string::npos;
};

// The separator the header uses more: a semicolon or a comma.
unsigned char guessSeparator(std::string_view headerLine) {
    // In a header of "Name, full";Email;City the comma inside quotes is not counted, so 2
    // semicolons win. A doubled quote flips the state twice and changes nothing; a tie, or a
    // single column, gives a comma.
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

// libcsv asks this to recognise blanks, which it strips from the ends of unquoted fields.
// Answering 0 keeps the cells as they are written.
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
        // Delivers a last row that has no line break. An unclosed quote shows up only here, at the
        // end of the text, so the error names the line where the row began.
        if (csv_fini(&parser, &RowReader::endField, &RowReader::endRow, this) != 0) {
            fail(rowLine_, parser);
        }
    }

private:
    [[noreturn]] void fail(std::size_t line, csv_parser& parser) {
        // Strict mode reports misplaced quotes as CSV_EPARSE. The other errors come from the
        // buffer that holds a field and are passed on as out of memory.
        if (csv_error(&parser) == CSV_EPARSE) {
            throw ParseError(source_, line, "a quote out of place, or a quoted field not closed");
        }
        throw std::bad_alloc();
    }

    // libcsv calls back with plain pointers, so self carries the reader. The bytes are copied
    // because its buffer is used again for the next field.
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
    // Of seven fields, 3 header names give 6, below 7, and the line is a card; 4 give 8 and it is
    // a header. A card that happens to hold "Name" or "City" is thus not mistaken for one.
    return static_cast<std::size_t>(columnNames) * 2 < cardfile::kFieldCount;
}

void appendCsvField(std::string& out, std::string_view text) {
    // Semicolons are quoted too, as some readers split there, and outer spaces, which some would
    // strip. Quotes inside are doubled: 5" pipe becomes "5"" pipe".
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
    // Settled before the UTF-8 check, since that format is CP437 and its accented letters could
    // fail it.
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
    // The reverse of keepPostalCode on reading: a code stored with the city or state goes back to
    // a column of its own.
    const auto address = postalCodeApart(cardfile::trimTrailingSpaces(record.field(Field::City)),
                                         cardfile::trimTrailingSpaces(record.field(Field::State)));
    // Seven fields make eight columns, as State also writes the code's; that column is written
    // even when empty, so later ones stay under their headings. The comma test needs Name to come
    // first.
    for (Field f : cardfile::kAllFields) {
        if (f != Field::Name) out += ',';
        if (f == Field::City) {
            appendCsvField(out, platform::cp437TextToUtf8(address.city));
        } else if (f == Field::State) {
            appendCsvField(out, platform::cp437TextToUtf8(address.state));
            out += ',';
            appendCsvField(out, platform::cp437TextToUtf8(address.code));
        } else {
            appendCsvField(out, fieldText(record, f));
        }
    }
    out += "\r\n";
}

}  // namespace quendle::interchange
