/*
 * Ties each card format to one row of a constant table and runs that row's reader or writer.
 * readCards takes the row it is given, or finds one by path and then by first bytes, and its read
 * function hands the cards on to the caller's CardTaker. vCard text is streamed, CSV and JSON are
 * parsed as whole texts, and a directory is read file by file. Writers that count do so in
 * place(), called in card order, so that the const card() depends only on the number passed to it.
 */
#include "interchange/formats/format.h"

#include <algorithm>
#include <array>
#include <functional>
#include <system_error>
#include <vector>

#include "cardfile/card_file_rewrite.h"
#include "interchange/formats/csv.h"
#include "interchange/formats/json.h"
#include "interchange/formats/vcard/card_uid.h"
#include "interchange/formats/vcard/vcard.h"
#include "interchange/formats/vcard/vcard_lines.h"
#include "interchange/text/file_text.h"
#include "interchange/text/text_scan.h"
#include "platform/os/error.h"

namespace quendle::interchange {

namespace {

namespace fs = std::filesystem;

// The first bytes of a source that tell its format.
constexpr std::size_t kTelling = 4096;

std::string_view textStart(std::string_view text) {
    text = withoutByteOrderMark(text);
    // Blank text must be caught here, since substr(npos) would throw; it comes out empty, which no
    // recogniser matches.
    const auto start = text.find_first_not_of(" \t\r\n");
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

using WholeTextReader = void (*)(std::string_view text, std::string_view sourceName,
                                 const std::function<void(ImportedCard&&)>& take);

// A reader that needs the whole text takes it from the stream already open:
// the bytes read to tell the format are gone from a pipe opened again. A
// regular file's are mapped, anything else's read on.
template <WholeTextReader forEachCard>
void readWholeText(const fs::path&, ByteStream* in, const CardTaker& take, const BadCard*) {
    const auto each = [&](ImportedCard&& card) { take(in->name(), std::move(card)); };
    if (const auto part = in->unreadPart()) {
        // The text handed to the parser belongs to this object, so it has to live until
        // forEachCard returns.
        const FileText file(*part, in->name());
        forEachCard(file.text(), in->name(), each);
    } else {
        forEachCard(in->readRest(), in->name(), each);
    }
}

// vCard

constexpr std::array<std::string_view, 2> kVcardExtensions{".vcf", ".vcard"};

bool isVcardText(std::string_view start) {
    constexpr std::string_view kBegin = "BEGIN:VCARD";
    return start.size() >= kBegin.size() &&
           equalsIgnoreCase(start.substr(0, kBegin.size()), kBegin);
}

void readVcardSource(const fs::path&, ByteStream* in, const CardTaker& take,
                     const BadCard* onBadCard) {
    streamVcards(
        *in, [&](ImportedCard&& card) { take(in->name(), std::move(card)); }, onBadCard);
}

// place() turns the card's name into a count of earlier namesakes, and card() hashes name and
// count into the UID. For Lee, Lee, May the counts are 0, 1, 0, so the two Lees get different
// UIDs.
class VcardWriter : public CardWriter {
public:
    explicit VcardWriter(bool inNameOrder) : namesakes_(inNameOrder) {}
    // The cards of a name before this one, for its UID.
    std::size_t place(const cardfile::CardRecord& record) override {
        return namesakes_.next(record.field(cardfile::Field::Name));
    }
    void card(std::string& out, const cardfile::CardRecord& record,
              std::size_t namesakes) const override {
        appendVcard(out, record, cardUid(record.field(cardfile::Field::Name), namesakes));
    }

private:
    NamesakeCounter namesakes_;
};

// CSV

constexpr std::array<std::string_view, 1> kCsvExtensions{".csv"};

class CsvWriter : public CardWriter {
public:
    void start(std::string& out) override { appendCsvHeader(out); }
    void card(std::string& out, const cardfile::CardRecord& record, std::size_t) const override {
        appendCsvRow(out, record);
    }
};

// JSON

constexpr std::array<std::string_view, 1> kJsonExtensions{".json"};

bool isJsonText(std::string_view start) {
    return start.starts_with('[');
}

class JsonWriter : public CardWriter {
public:
    // The cards before this one.
    std::size_t place(const cardfile::CardRecord&) override { return count_++; }
    void card(std::string& out, const cardfile::CardRecord& record,
              std::size_t before) const override {
        // Only the card whose place is 0 opens the array, whichever thread writes it.
        appendJsonCard(out, record, before == 0);
    }
    // With no cards, card() never ran and nothing has opened the array, so the end has to be told.
    void end(std::string& out, std::int64_t count) override { appendJsonEnd(out, count == 0); }

private:
    std::size_t count_ = 0;
};

// vdir: a directory of vCard files, one card each, read in the order of
// their names, so that a run is repeatable.

void readVdirSource(const fs::path& source, ByteStream*, const CardTaker& take,
                    const BadCard* onBadCard) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
        // Subdirectories are not entered, and a file ending in .vcard is passed over here.
        if (equalsIgnoreCase(it->path().extension().string(), ".vcf") && it->is_regular_file()) {
            files.push_back(it->path());
        }
    }
    // A failed open or step ends the loop with the error set; throwing before the files are read
    // means that no card of a partial listing is handed on.
    if (error) throw platform::errorFromErrno(error.value(), source.string());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        // Each file gets its own stream, so cards are handed on under that file's name, not the
        // directory's.
        ByteStream in(file);
        readVcardSource(file, &in, take, onBadCard);
    }
}

template <typename Writer>
std::unique_ptr<CardWriter> make(int cardFile) {
    // A constructor taking a bool marks a writer that needs to know the order. Only VcardWriter
    // has one, so CSV and JSON output skips the inNameOrder check.
    if constexpr (std::is_constructible_v<Writer, bool>) {
        return std::make_unique<Writer>(cardfile::inNameOrder(cardFile));
    } else {
        return std::make_unique<Writer>();
    }
}

// Told from the content in this order: CSV takes whatever the others do not.
const std::array<FormatRow, 4> kFormats{{
    {"vcard", "vCard", kVcardExtensions, false, isVcardText, readVcardSource, make<VcardWriter>},
    {"csv", "CSV", kCsvExtensions, false, nullptr, readWholeText<forEachCsvCard>, make<CsvWriter>},
    {"json", "JSON", kJsonExtensions, false, isJsonText, readWholeText<forEachJsonCard>,
     make<JsonWriter>},
    {"vdir", "vdir", {}, true, nullptr, readVdirSource, nullptr},
}};

// What text no row recognises is taken for.
const FormatRow& kAnyText = kFormats[1];

}  // namespace

Format formatNamed(std::string_view name) {
    // The match is exact: "csv" finds its row, "CSV" gives null.
    for (const auto& row : kFormats) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

std::string formatNames(bool writtenOnly) {
    std::string names;
    for (const auto& row : kFormats) {
        // vdir has no writer, so the written formats come out as "vcard|csv|json".
        if (writtenOnly && row.writer == nullptr) continue;
        if (!names.empty()) names += '|';
        names += row.name;
    }
    return names;
}

Format formatOfPath(const fs::path& path) {
    std::error_code error;
    // With the error code, a path that cannot be examined counts as no directory and is judged by
    // its extension instead of throwing.
    const bool directory = fs::is_directory(path, error);
    const std::string extension = path.extension().string();
    for (const auto& row : kFormats) {
        // A directory named "cards.csv" is still a vdir: its extension is not looked at.
        if (directory) {
            if (row.directory) return &row;
            continue;
        }
        for (std::string_view known : row.extensions) {
            if (equalsIgnoreCase(extension, known)) return &row;
        }
    }
    return nullptr;
}

// Never returns null, which refuseForeignCardFile relies on when it dereferences the result. Rows
// without a recogniser are skipped, so empty text falls to CSV.
Format formatOfContent(std::string_view text) {
    const std::string_view start = textStart(text);
    for (const auto& row : kFormats) {
        if (row.recognises && row.recognises(start)) return &row;
    }
    return &kAnyText;
}

void readCards(const fs::path& source, Format format, const CardTaker& take,
               const BadCard* onBadCard) {
    // Standard input has no path to judge by, so its format stays null until the content is looked
    // at.
    if (!format && source != "-") format = formatOfPath(source);
    if (format && format->directory) {
        format->read(source, nullptr, take, onBadCard);
        return;
    }
    ByteStream in(source);
    // fill() only looks ahead without consuming, so the reader chosen still starts at the first
    // byte.
    if (!format) format = formatOfContent(in.fill(kTelling));
    format->read(source, &in, take, onBadCard);
}

}  // namespace quendle::interchange
