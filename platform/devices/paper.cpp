#include "platform/devices/paper.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/os/dos_names.h"
#include "platform/os/error.h"

namespace quendle::platform {

namespace {

// What nearly every office printer can print to from each edge of a sheet.
constexpr double kSheetMargin = 0.25;

constexpr std::array kPapers{
    Paper{"letter", 8.5, 11.0, 66, kSheetMargin},
    Paper{"a4", 210 / 25.4, 297 / 25.4, 70, kSheetMargin},
    Paper{"label", 3.5, 1.0, 6, 0},
    Paper{"card", 4.0, 13 / 6.0, 13, 0},
};
constexpr std::string_view kSystemPapers[] = {"letter", "a4"};

// The paper name in a libpaper file: its first word that is not a comment.
std::optional<std::string> paperInFile(const char* path) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        auto start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        auto end = line.find_first_of(" \t\r", start);
        return line.substr(start, end == std::string::npos ? end : end - start);
    }
    return std::nullopt;
}

std::optional<std::string> systemPaperName() {
    const char* size = std::getenv("PAPERSIZE");
    if (size != nullptr && *size != '\0') return size;
    // PAPERCONF names the file read in place of /etc/papersize.
    const char* conf = std::getenv("PAPERCONF");
    return paperInFile(conf != nullptr && *conf != '\0' ? conf : "/etc/papersize");
}

// The system's paper where it is one that a sheet printer takes, else letter.
const Paper& systemPaper() {
    if (std::optional<std::string> name = systemPaperName()) {
        for (std::string_view known : kSystemPapers) {
            if (toUpperAscii(*name) == toUpperAscii(known)) return *paperNamed(known);
        }
    }
    return kPapers.front();
}

}  // namespace

const Paper* paperNamed(std::string_view name) {
    std::string wanted = toUpperAscii(name);
    for (const Paper& paper : kPapers) {
        if (toUpperAscii(paper.name) == wanted) return &paper;
    }
    return nullptr;
}

const Paper& paperFromEnvironment() {
    const char* value = std::getenv("QUENDLE_PAPER");
    if (value == nullptr || *value == '\0') return systemPaper();
    if (const Paper* paper = paperNamed(value)) return *paper;
    throw Error(code::kDeviceUnavailable,
                "QUENDLE_PAPER is " + std::string(value) + ", not letter, a4, label or card");
}

}  // namespace quendle::platform
