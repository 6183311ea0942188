/*
 * Builds cards and card files for the tests, runs the card manager from a key script and reads
 * back what it left on disk and on screen. Keys are only queued by the press and enter methods, so
 * they must be queued before the main loop is run, which goes on until the ScriptEnded exception
 * stops it. Session, keyboard and harness share one screen.
 */
#include "tests/manager/cards/cards_fixture.h"

#include "manager/main_loop.h"
#include "manager/start_up.h"
#include "platform/screen/key.h"

namespace quendle::cardfile {

// GoogleTest finds this by the argument's type, so it must stay in the namespace of CardRecord. A
// card with only a name prints as [ADAMS||||||].
void PrintTo(const CardRecord& record, std::ostream* os) {
    const char* separator = "[";
    for (Field field : kAllFields) {
        *os << separator << trimTrailingSpaces(record.field(field));
        separator = "|";
    }
    *os << "]";
}

}  // namespace quendle::cardfile

namespace quendle::test {

using cardfile::CardRecord;

bool WatchingKeyboard::keyWaiting(std::chrono::milliseconds limit) {
    // screen_ is a reference, so this stores a copy that later drawing cannot change.
    timedWaits.push_back({limit, screen_});
    return ScriptedKeyboard::keyWaiting(limit);
}

std::optional<platform::Key> WatchingKeyboard::read(
    std::optional<std::chrono::milliseconds> limit) {
    // A read with the script used up takes no key. Skipping it keeps entry n of the list matched
    // to key n.
    if (pending() > 0) screensAtKeys.push_back(screen_);
    return ScriptedKeyboard::read(limit);
}

CardRecord cardOf(const CardFields& fields) {
    CardRecord record;
    for (cardfile::Field field : cardfile::kAllFields) {
        record.setField(field, fields[static_cast<std::size_t>(field)]);
    }
    return record;
}

std::vector<CardRecord> recordsOf(std::string_view bytes) {
    std::vector<CardRecord> records;
    // A tail shorter than one record is dropped: two and a half records give two. Compare the raw
    // bytes where the exact length matters.
    for (std::size_t at = 0; at + cardfile::kRecordSize <= bytes.size();
         at += cardfile::kRecordSize) {
        records.emplace_back(bytes.substr(at, cardfile::kRecordSize));
    }
    return records;
}

void CardsManager::writeRecords(std::string_view fileName, const std::vector<CardRecord>& records) {
    files.writeText(fileName, bytesOf(records));
}

std::vector<CardRecord> CardsManager::records(std::string_view fileName) const {
    return recordsOf(files.fileBytes(fileName));
}

void CardsManager::press(std::initializer_list<platform::Key> keysToPress) {
    for (auto key : keysToPress) keys.push(key);
}

void CardsManager::enterLine(std::string_view text) {
    keys.type(text);
    keys.push(platform::keys::kEnter);
}

void CardsManager::enterFields(const CardFields& fields) {
    for (const auto& text : fields) enterLine(text);
}

void CardsManager::start() {
    // The try block covers start-up too, so a script that runs out there ends the run in the same
    // way. Other exceptions still reach the test.
    try {
        manager::startUp(session);
        manager::runMainLoop(session);
    } catch (const platform::ScriptEnded&) {
    }
}

void CardsManager::resume() {
    try {
        manager::runMainLoop(session);
    } catch (const platform::ScriptEnded&) {
    }
}

std::string CardsManager::text(int row, int column, int length) const {
    return files.screen.text(2, row, column, length);
}

platform::Cell CardsManager::cell(int row, int column) const {
    return files.screen.cell(2, row, column);
}

const platform::TextScreen& CardsManager::screenAtKey(std::size_t index) const {
    // An index past the keys taken throws std::out_of_range, which fails the test instead of
    // reading past the list.
    return keys.screensAtKeys.at(index);
}

}  // namespace quendle::test
