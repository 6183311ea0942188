/*
 * Turns a test's key script into key presses, reading it left to right and handing each name in
 * braces to a lookup that throws on an unknown name, so a misspelt script fails instead of
 * pressing the wrong key.
 */
#include "key_script.h"

#include <map>
#include <stdexcept>
#include <string>

namespace quendle::test {

namespace {

using platform::Key;
namespace keys = platform::keys;

Key namedKey(std::string_view name) {
    if (name.size() == 2 && name[0] == '^') return Key::ctrl(name[1]);
    // std::less<> lets find() take the string_view without building a string.
    static const std::map<std::string, Key, std::less<>> named{
        {"Right", keys::kRight},       {"Left", keys::kLeft}, {"CtrlRight", keys::kCtrlRight},
        {"CtrlLeft", keys::kCtrlLeft}, {"Home", keys::kHome}, {"End", keys::kEnd},
        {"Ins", keys::kIns},           {"Del", keys::kDel},   {"CtrlEnd", keys::kCtrlEnd},
        {"Esc", keys::kEsc},           {"Tab", keys::kTab},   {"BS", keys::kBackspace},
        {"Enter", keys::kEnter},       {"Up", keys::kUp},     {"Down", keys::kDown},
        {"PgUp", keys::kPgUp},         {"PgDn", keys::kPgDn}, {"AltX", Key::alt('X')},
        {"F1", Key::extended(59)},
    };
    auto found = named.find(name);
    if (found == named.end()) throw std::invalid_argument("no key named " + std::string(name));
    return found->second;
}

}  // namespace

std::vector<Key> parseKeys(std::string_view script) {
    std::vector<Key> out;
    for (std::size_t at = 0; at < script.size(); ++at) {
        if (script[at] != '{') {
            out.push_back(Key::character(static_cast<std::uint8_t>(script[at])));
            continue;
        }
        // The first closing brace ends the name, so "{}" is an empty, unknown name, while a
        // closing brace outside a name is typed as text.
        std::size_t close = script.find('}', at + 1);
        if (close == std::string_view::npos) throw std::invalid_argument("unclosed key name");
        out.push_back(namedKey(script.substr(at + 1, close - at - 1)));
        at = close;
    }
    return out;
}

}  // namespace quendle::test
