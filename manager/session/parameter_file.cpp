#include "manager/session/parameter_file.h"

#include <array>
#include <optional>

#include "cardfile/card_record.h"
#include "manager/session/text_file.h"
#include "platform/os/dos_names.h"
#include "platform/os/error.h"
#include "platform/os/replacement_file.h"

namespace quendle::manager {

namespace {

constexpr std::size_t kItemCount = 4;

// One item from `at` on; `at` is left on the comma after it or at the end.
std::string nextItem(std::string_view line, std::size_t& at) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at < line.size() && line[at] == '"') {
        std::string item;
        std::size_t from = at + 1;
        std::size_t close = line.find('"', from);
        // Two quotes in a row inside the quotes stand for one quote of the item.
        while (close != std::string_view::npos && close + 1 < line.size() &&
               line[close + 1] == '"') {
            item += line.substr(from, close + 1 - from);
            from = close + 2;
            close = line.find('"', from);
        }
        item += line.substr(from, close == std::string_view::npos ? close : close - from);
        // Anything between the closing quote and the comma is not part of the item.
        at = close == std::string_view::npos ? line.size() : line.find(',', close);
        if (at == std::string_view::npos) at = line.size();
        return item;
    }
    std::size_t end = line.find(',', at);
    if (end == std::string_view::npos) end = line.size();
    std::string item(cardfile::trimTrailingSpaces(line.substr(at, end - at)));
    at = end;
    return item;
}

// A quote inside a value is written twice, so that the item reads back whole.
std::string quotedItem(std::string_view value) {
    std::string item = "\"";
    for (char c : value) item += c == '"' ? std::string(2, '"') : std::string(1, c);
    return item + "\"";
}

}  // namespace

std::vector<std::string> parseParameterItems(std::string_view text) {
    std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    std::vector<std::string> items;
    if (line.find_first_not_of(' ') == std::string_view::npos) return items;
    std::size_t at = 0;
    for (;;) {
        items.push_back(nextItem(line, at));
        if (at >= line.size()) return items;
        ++at;  // past the comma
    }
}

void readParameterFile(ManagerState& state) {
    std::optional<std::string> text =
        readWholeFileIfAny(platform::resolveDosName(kParameterFileName));
    if (!text) return;
    std::vector<std::string> items = parseParameterItems(*text);
    std::array<std::string*, kItemCount> targets{&state.comPort, &state.dialMode, &state.dataFile,
                                                 &state.modemString};
    for (std::size_t i = 0; i < kItemCount && i < items.size(); ++i) {
        if (!items[i].empty()) *targets[i] = items[i];
    }
    if (!items.empty() && items.size() < kItemCount) {
        throw platform::Error(platform::code::kInputPastEnd,
                              "the parameter file holds fewer than four items");
    }
}

std::string formatParameterLine(const ManagerState& state) {
    return quotedItem(state.comPort) + "," + quotedItem(state.dialMode) + "," +
           quotedItem(state.defaultFile) + "," + quotedItem(state.modemString) + "\r\n";
}

void writeParameterFile(const ManagerState& state) {
    std::filesystem::path target = platform::resolveDosName(kParameterFileName);
    platform::ReplacementFile file(platform::directoryOf(target));
    file.write(formatParameterLine(state));
    file.commit(target);
}

}  // namespace quendle::manager
