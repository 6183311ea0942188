/*
 * Reads the cards of one source, a single file or a directory of .vcf files, and hands each to the
 * caller's function with the name of the file it came from. The format is settled first; then each
 * file is loaded whole and its text passed to that format's reader. Nothing is collected on the
 * way, so when a later file of a directory fails, the cards of earlier ones have already reached
 * the caller.
 */
#include "interchange/card_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "interchange/csv.h"
#include "interchange/json.h"
#include "interchange/vcard.h"
#include "interchange/vcard_lines.h"
#include "platform/error.h"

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
    std::error_code error;
    // A failed open or step sets the error instead of throwing; it ends the loop and is thrown
    // below under the directory's name.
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

std::string readWholeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) platform::throwErrno(path.string());
    std::string bytes;
    struct stat status {};
    // The size only reserves room: reading goes on until read returns 0, so a pipe or a growing
    // file is still taken to its end.
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    char buffer[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept before close, which may overwrite errno.
            const int err = errno;
            ::close(fd);
            throw platform::errorFromErrno(err, path.string());
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void readCards(const fs::path& source, std::optional<Format> format,
               const std::function<void(const std::string&, ImportedCard&&)>& take) {
    // The caller's format wins, then the path's; if neither gives one, the text itself decides
    // below.
    if (!format) format = formatOfPath(source);
    if (format == Format::Vdir) {
        for (const auto& file : vcardFiles(source)) {
            readText(readWholeFile(file), file.string(), Format::Vcard, take);
        }
        return;
    }
    const std::string text = readWholeFile(source);
    readText(text, source.string(), format ? *format : formatOfContent(text), take);
}

}  // namespace quendle::interchange
