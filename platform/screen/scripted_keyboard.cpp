/*
 * Queued keys come out in the order they went in, and idledOnce_ remembers between reads that an
 * empty poll has been answered.
 */
#include "platform/screen/scripted_keyboard.h"

namespace quendle::platform {

void ScriptedKeyboard::type(std::string_view text) {
    for (char c : text) push(Key::character(static_cast<std::uint8_t>(c)));
}

bool ScriptedKeyboard::keyWaiting(std::chrono::milliseconds) {
    return !keys_.empty();
}

std::optional<Key> ScriptedKeyboard::read(std::optional<std::chrono::milliseconds> limit) {
    if (!keys_.empty()) {
        idledOnce_ = false;
        Key key = keys_.front();
        keys_.pop_front();
        return key;
    }
    // Without a limit the script ends at once, since wait() would only ask again.
    if (limit && !idledOnce_) {
        idledOnce_ = true;
        return std::nullopt;
    }
    idledOnce_ = false;
    throw ScriptEnded();
}

}  // namespace quendle::platform
