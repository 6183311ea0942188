/*
 * Maps names in the DOS manner by comparing them in upper case, ASCII letters only. Files are
 * looked up on disk; devices are told from the text of the name alone, so the two functions do not
 * consult each other.
 */
#include "platform/os/dos_names.h"

#include <array>
#include <system_error>

namespace quendle::platform {

namespace fs = std::filesystem;

std::string toUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

fs::path resolveDosName(std::string_view name) {
    fs::path given{std::string(name)};
    std::error_code ec;
    // The status of a link itself is asked for, so a link that leads nowhere still counts as
    // existing.
    if (name.empty() || fs::symlink_status(given, ec).type() != fs::file_type::not_found) {
        return given;
    }
    fs::path dir = given.parent_path();
    std::string wanted = toUpperAscii(given.filename().string());
    fs::path found;
    int matches = 0;
    // A directory that cannot be opened sets ec and yields no entries, so the name comes back as
    // given.
    for (const auto& entry : fs::directory_iterator(dir.empty() ? fs::path(".") : dir, ec)) {
        if (toUpperAscii(entry.path().filename().string()) == wanted) {
            // Built from dir, not taken from the entry, so a bare name gains no "./" in front.
            found = dir / entry.path().filename();
            ++matches;
        }
    }
    // With both "Data" and "DATA" there, "data" is ambiguous and stays as typed.
    return matches == 1 ? found : given;
}

DosDevice dosDeviceOf(std::string_view name) {
    auto slash = name.find_last_of('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // "out/lpt1.txt" is cut to "lpt1" and becomes "LPT1"; "con:" loses its colon below.
    std::string base = toUpperAscii(name.substr(0, name.find('.')));
    if (!base.empty() && base.back() == ':') base.pop_back();
    static constexpr std::array<std::pair<std::string_view, DosDevice>, 6> devices{{
        {"CON", DosDevice::Con},
        {"LPT1", DosDevice::Lpt1},
        {"PRN", DosDevice::Prn},
        {"COM1", DosDevice::Com1},
        {"COM2", DosDevice::Com2},
        {"NUL", DosDevice::Nul},
    }};
    for (auto [text, device] : devices) {
        if (base == text) return device;
    }
    return DosDevice::None;
}

}  // namespace quendle::platform
