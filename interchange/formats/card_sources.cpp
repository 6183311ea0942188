/*
 * Finds the cards of one source and hands them to a callback with the name of their file.
 * readCards settles the format first; a vdir becomes a sorted list of files read one after
 * another, while another source is loaded and sent to the parser for its format. A failure in a
 * later file of a vdir comes after the cards of earlier files were handed over.
 */
#include "interchange/formats/card_sources.h"

#include <algorithm>
#include <vector>

#include "interchange/formats/csv.h"
#include "interchange/text/file_text.h"
#include "interchange/formats/json.h"
#include "interchange/formats/vcard/vcard.h"
#include "interchange/formats/vcard/vcard_lines.h"
#include "platform/os/error.h"

namespace quendle::interchange {

namespace {

namespace fs = std::filesystem;

void readText(std::string_view text, const std::string& name, Format format,
              const std::function<void(const std::string&, ImportedCard&&)>& take) {
    auto pass = [&](ImportedCard&& card) { take(name, std::move(card)); };
    switch (format) {
        case Format::Csv:
            forEachCsvCard(text, name, pass);
            break;
        case Format::Json:
            forEachJsonCard(text, name, pass);
            break;
        case Format::Vcard:
        case Format::Vdir:
            forEachVcard(text, name, pass);
            break;
    }
}

// The .vcf files of a vdir, by name, so that a run is repeatable.
std::vector<fs::path> vcardFiles(const fs::path& directory) {
    std::vector<fs::path> files;
    // The loop works with error codes, and a failure to open or step ends it. It is thrown below,
    // so that a listing cut short is not taken as whole.
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        if (equalsIgnoreCase(it->path().extension().string(), ".vcf") && it->is_regular_file()) {
            files.push_back(it->path());
        }
    }
    if (error) throw platform::errorFromErrno(error.value(), directory.string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

void readCards(const fs::path& source, std::optional<Format> format,
               const std::function<void(const std::string&, ImportedCard&&)>& take) {
    if (!format) format = formatOfPath(source);
    if (format == Format::Vdir) {
        for (const auto& file : vcardFiles(source)) {
            // The temporary FileText lasts until readText returns, which keeps the text view
            // valid.
            readText(FileText(file).text(), file.string(), Format::Vcard, take);
        }
        return;
    }
    const FileText file(source);
    const std::string_view text = file.text();
    readText(text, source.string(), format ? *format : formatOfContent(text), take);
}

}  // namespace quendle::interchange
