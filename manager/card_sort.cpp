#include "manager/card_sort.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "manager/colors.h"
#include "manager/print_at.h"

namespace quendle::manager {

namespace {

using cardfile::CardRecord;

constexpr int kMessageRow = 25;
constexpr int kMessageColumn = 2;
constexpr std::string_view kSortingMessage = "SORTING RECORDS";

}  // namespace

bool nameBefore(const CardRecord& a, const CardRecord& b) {
    // memcmp compares bytes as unsigned char.
    return std::memcmp(a.data(), b.data(), cardfile::widthOf(cardfile::Field::Name)) < 0;
}

bool sortByName(std::vector<CardRecord>& records) {
    auto outOfOrder = std::is_sorted_until(records.begin(), records.end(), nameBefore);
    if (outOfOrder == records.end()) return false;
    // The run in order stays put; the rest is sorted and merged into it. Both
    // steps are stable, so the result is the one stable order by name, and a
    // card appended to a sorted file costs one merge.
    std::stable_sort(outOfOrder, records.end(), nameBefore);
    std::inplace_merge(records.begin(), outOfOrder, records.end(), nameBefore);
    return true;
}

void sortCardFile(Session& session) {
    auto& screen = session.screen;
    auto& state = session.state;
    screen.setColor(color::kLightRed, color::kBlue);
    state.cardCount = session.cardFile.cardCount();
    if (state.cardCount == 1) return;
    printAt(screen, kMessageRow, kMessageColumn, kSortingMessage);

    std::vector<CardRecord> records = session.cardFile.readAll();
    // A file in order already holds the sorted result byte for byte.
    if (sortByName(records)) session.cardFile.replaceAll(records);
    if (!records.empty()) state.record = records.back();

    screen.setColor(color::kLightCyan, color::kBlue);
    printAt(screen, kMessageRow, kMessageColumn, std::string(kSortingMessage.size(), ' '));
}

}  // namespace quendle::manager
