// Sorts a large range on several threads: pieces sorted side by side, then
// merged in pairs, the merges of a round side by side too. A small range is
// sorted on the calling thread alone. The order is std::sort's: for a total
// order, the one order there is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os/ordered_work.h"

namespace quendle::platform {

// Calls `work(i)` for each i below `count`, side by side, and waits for all;
// a piece whose thread the system will not start is done here.
template <typename Work>
void sideBySide(std::size_t count, Work work) {
    std::vector<std::jthread> threads;
    threads.reserve(count);
    for (std::size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back([&work, i] { work(i); });
        } catch (const std::system_error&) {
            work(i);
        }
    }
    work(0);
}

template <typename Iterator, typename Less>
void parallelSort(Iterator first, Iterator last, Less less) {
    // Fewer than this are sorted sooner than threads start.
    constexpr std::ptrdiff_t kSideBySideFrom = 1 << 16;
    constexpr std::size_t kMostPieces = 8;
    const std::ptrdiff_t size = last - first;
    const std::size_t most =
        size < kSideBySideFrom ? 1 : std::min<std::size_t>(processorsAtHand(), kMostPieces);
    std::size_t pieces = 1;
    while (pieces * 2 <= most) pieces *= 2;
    if (pieces == 1) {
        std::sort(first, last, less);
        return;
    }
    std::vector<Iterator> bounds;
    for (std::size_t i = 0; i <= pieces; ++i) {
        bounds.push_back(first +
                         static_cast<std::ptrdiff_t>(static_cast<std::size_t>(size) * i / pieces));
    }
    sideBySide(pieces, [&](std::size_t i) { std::sort(bounds[i], bounds[i + 1], less); });
    for (std::size_t width = 1; width < pieces; width *= 2) {
        sideBySide(pieces / (2 * width), [&](std::size_t k) {
            const std::size_t at = 2 * k * width;
            std::inplace_merge(bounds[at], bounds[at + width], bounds[at + 2 * width], less);
        });
    }
}

}  // namespace quendle::platform
