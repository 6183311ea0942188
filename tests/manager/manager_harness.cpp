/*
 * Runs the card manager inside the test on scripted keys, and reads the outcome from screen memory
 * and from the files in its directory. A test writes its files and queues keys, calls start, and
 * may then queue more and call resume. The session and screen persist between those calls.
 */
#include "tests/manager/manager_harness.h"

#include <cstdio>

#include "manager/main_loop.h"
#include "manager/start_up.h"

namespace quendle::test {

using cardfile::CardRecord;
using cardfile::Field;

// Most fields derive from the name, so BAKER lives at BAKER ROAD in BAKERTON, and equal names give
// equal bytes that tests can compare whole.
CardRecord namedCard(std::string_view name) {
    std::string n(name);
    CardRecord record;
    record.setField(Field::Name, n);
    record.setField(Field::Address, n + " ROAD");
    record.setField(Field::City, n + "TON");
    record.setField(Field::State, "ST");
    record.setField(Field::Phone1, "555-0101");
    record.setField(Field::Phone2, "555-0202");
    record.setField(Field::Note, "NOTE ON " + n);
    return record;
}

std::vector<std::string> numberedNames(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "CARD%02zu", i);
        names.emplace_back(name);
    }
    return names;
}

// Records follow each other in the order given, unsorted and with nothing between them; no names
// give an empty file.
std::string cardFileBytes(const std::vector<std::string>& names) {
    std::string bytes;
    for (const auto& name : names) bytes += namedCard(name).bytes();
    return bytes;
}

ManagerHarness::ManagerHarness() = default;

void ManagerHarness::writeCards(std::string_view fileName, const std::vector<std::string>& names) {
    writeFile(dir / fileName, cardFileBytes(names));
}

void ManagerHarness::writeText(std::string_view fileName, std::string_view bytes) {
    writeFile(dir / fileName, bytes);
}

std::string ManagerHarness::fileBytes(std::string_view fileName) const {
    return readFile(dir / fileName);
}

bool ManagerHarness::exists(std::string_view fileName) const {
    return std::filesystem::exists(dir / fileName);
}

void ManagerHarness::press(std::initializer_list<platform::Key> keysToPress) {
    for (auto key : keysToPress) keys.push(key);
}

// True means the manager left its loop itself; false means it wanted a key when the script had run
// out.
bool ManagerHarness::start() {
    try {
        manager::startUp(session);
        manager::runMainLoop(session);
        return true;
    } catch (const platform::ScriptEnded&) {
        return false;
    }
}

bool ManagerHarness::resume() {
    try {
        manager::runMainLoop(session);
        return true;
    } catch (const platform::ScriptEnded&) {
        return false;
    }
}

platform::Cell ManagerHarness::cell(int row, int column, int pageNumber) const {
    return screen.cell(pageNumber, row, column);
}

std::string ManagerHarness::text(int row, int column, int length, int pageNumber) const {
    return screen.text(pageNumber, row, column, length);
}

// Pages count from 0 and lie kPageBytes apart. Just the kRows rows are copied, as raw memory, so
// comparing two results compares colours as well as characters.
std::string ManagerHarness::page(int pageNumber) const {
    auto memory =
        screen.memory().subspan(static_cast<std::size_t>(platform::kPageBytes * pageNumber),
                                static_cast<std::size_t>(platform::kRows * platform::kRowBytes));
    return {memory.begin(), memory.end()};
}

}  // namespace quendle::test
