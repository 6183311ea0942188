#include "manager/card_sort.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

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
    // The bounds of the runs of cards already in order: 0, where the first
    // run ends, ..., the end of the file.
    auto begin = records.begin();
    std::vector<std::ptrdiff_t> runBounds{0};
    for (auto at = begin; at != records.end();) {
        at = std::is_sorted_until(at, records.end(), nameBefore);
        runBounds.push_back(at - begin);
    }
    if (runBounds.size() <= 2) return false;
    // Neighbouring runs are merged pair by pair, level by level: n log n at
    // worst, and one merge for a card out of place in a file in order. Each
    // merge is stable and keeps the runs in their order, so the result is the
    // one stable order by name.
    while (runBounds.size() > 2) {
        std::vector<std::ptrdiff_t> merged{0};
        for (std::size_t i = 2; i < runBounds.size(); i += 2) {
            std::inplace_merge(begin + runBounds[i - 2], begin + runBounds[i - 1],
                               begin + runBounds[i], nameBefore);
            merged.push_back(runBounds[i]);
        }
        // An odd run out goes on to the next level as it is.
        if (runBounds.size() % 2 == 0) merged.push_back(runBounds.back());
        runBounds = std::move(merged);
    }
    return true;
}

void sortCardFile(Session& session) {
    auto& screen = session.screen;
    auto& state = session.state;
    screen.setColor(color::kLightRed, color::kBlue);
    state.cardCount = session.cardFile.cardCount();
    if (state.cardCount == 1) return;
    printAt(screen, kMessageRow, kMessageColumn, kSortingMessage);
    screen.present();

    std::vector<CardRecord> records = session.cardFile.readAll();
    // A file in order already holds the sorted result byte for byte.
    if (sortByName(records)) session.cardFile.replaceAll(records);
    if (!records.empty()) state.record = records.back();

    screen.setColor(color::kLightCyan, color::kBlue);
    printAt(screen, kMessageRow, kMessageColumn, std::string(kSortingMessage.size(), ' '));
}

}  // namespace quendle::manager
