#include "platform/devices/paper.h"

#include <array>
#include <cstdlib>
#include <string>

#include "platform/os/dos_names.h"
#include "platform/os/error.h"

namespace quendle::platform {

namespace {

// Column 1 starts whole columns in, so text keeps to a grid of tenths of an
// inch; 80 columns fit across letter and A4 sheets, 30-column fields on
// labels and cards.
constexpr std::array kPapers{
    Paper{"letter", 8.5, 11.0, 66, 0.2},
    Paper{"a4", 210 / 25.4, 297 / 25.4, 70, 0.1},
    Paper{"label", 3.5, 1.0, 6, 0.2},
    Paper{"card", 4.0, 13 / 6.0, 13, 0.2},
};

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
    std::string_view name = value != nullptr && *value != '\0' ? value : kPapers.front().name;
    if (const Paper* paper = paperNamed(name)) return *paper;
    throw Error(code::kDeviceUnavailable,
                "QUENDLE_PAPER is " + std::string(name) + ", not letter, a4, label or card");
}

}  // namespace quendle::platform
