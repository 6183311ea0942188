/*
 * Lists the card files of the current directory in DOS style, writes the listing to a file and
 * then calls readFileList, unless the state asks for an early return. Gathering the facts is
 * separate from formatting them, so the text depends only on the facts passed in. The whole
 * listing is composed in memory before the target is touched, so a failure while gathering leaves
 * an earlier listing alone.
 */
#include "manager/files/directory_refresh.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "manager/files/file_list.h"
#include "platform/os/dos_names.h"
#include "platform/os/error.h"
#include "platform/os/replacement_file.h"

namespace quendle::manager {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBaseLength = 8;

// The cast makes bytes from 0x80 up compare as large values, not negative ones, so names with
// non-ASCII letters are refused along with spaces and control characters.
bool isDosNameCharacter(char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return false;
    return std::string_view("\"*+,./:;<=>?[\\]|").find(c) == std::string_view::npos;
}

std::string fileLine(const ListedFile& file) {
    const auto& at = file.modified;
    // Twelve-hour clock: hour 0 gives 12 with 'a', 12 gives 12 with 'p', and 13 gives 1 with 'p'.
    int hour = at.hour % 12 == 0 ? 12 : at.hour % 12;
    char tail[96];
    std::snprintf(tail, sizeof tail, "%9llu  %2d-%02d-%02d  %2d:%02d%c",
                  static_cast<unsigned long long>(file.size), at.month, at.day, at.year % 100, hour,
                  at.minute, at.hour < 12 ? 'a' : 'p');
    return file.listForm + tail;
}

std::string summaryLine(std::size_t files, std::uint64_t bytesFree) {
    char text[96];
    std::snprintf(text, sizeof text, "%9zu File(s) %9llu bytes free", files,
                  static_cast<unsigned long long>(bytesFree));
    return text;
}

platform::DateTime localTimeOf(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

DirectoryFacts currentDirectoryFacts() {
    DirectoryFacts facts;
    std::error_code ec;
    facts.directory = fs::current_path(ec).string();
    if (ec) throw platform::errorFromErrno(ec.value(), "current directory");
    // An error ends the loop just as the last entry does, so ec is tested again after it;
    // otherwise a partial listing would pass for a full one.
    for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        auto listForm = dosListForm(name);
        struct stat st {};
        // Directories, devices and dangling links are no card files.
        if (!listForm || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        facts.files.push_back(
            {*listForm, static_cast<std::uint64_t>(st.st_size), localTimeOf(st.st_mtime)});
    }
    if (ec) throw platform::errorFromErrno(ec.value(), "current directory");
    struct statvfs disk {};
    // A failure here is not fatal: bytesFree keeps its initial value and the files are still
    // listed.
    if (::statvfs(".", &disk) == 0) {
        facts.bytesFree = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    }
    return facts;
}

}  // namespace

// "Smith.dat" becomes "SMITH", three spaces of padding, then " DAT". The split is at the first
// dot, so "a.b.dat" has the extension "b.dat" and is refused, as is a name starting with a dot.
std::optional<std::string> dosListForm(std::string_view fileName) {
    std::size_t dot = fileName.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot > kBaseLength) return std::nullopt;
    std::string_view base = fileName.substr(0, dot);
    if (platform::toUpperAscii(fileName.substr(dot + 1)) != "DAT") return std::nullopt;
    if (!std::all_of(base.begin(), base.end(), isDosNameCharacter)) return std::nullopt;
    std::string form = platform::toUpperAscii(base);
    form.resize(kBaseLength, ' ');
    return form + " DAT";
}

std::string formatDirectoryListing(const DirectoryFacts& facts) {
    std::vector<std::string> lines{"", " Volume in drive C has no label",
                                   " Directory of  " + facts.directory, ""};
    for (const auto& file : facts.files) lines.push_back(fileLine(file));
    lines.push_back(facts.files.empty() ? "File not found"
                                        : summaryLine(facts.files.size(), facts.bytesFree));
    // Byte order puts the empty lines first, then the heading and summary lines, which start with
    // a space, then the files by name. The order in which the directory was read therefore does
    // not matter.
    std::sort(lines.begin(), lines.end());
    std::string listing;
    for (const auto& line : lines) listing += line + "\r\n";
    return listing;
}

void writeDirectoryListing() {
    std::string listing = formatDirectoryListing(currentDirectoryFacts());
    fs::path target = platform::resolveDosName(kListingName);
    platform::ReplacementFile file(platform::directoryOf(target));
    file.write(listing);
    file.commit(target, platform::ReplacementFile::Durability::Unsynced);
}

void removeDirectoryListing() {
    fs::path path = platform::resolveDosName(kListingName);
    // Another card manager in the directory shares the listing and may have
    // removed it first.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) platform::throwErrno(path.string());
}

void refreshDirectory(Session& session) {
    session.state.shellCommand = kListingCommand;
    writeDirectoryListing();
    // The listing on disk is already new at this point; an early return skips only the reading of
    // it.
    if (session.state.dirRefreshReturns) return;
    readFileList(session.state);
}

}  // namespace quendle::manager
