// The cards an import brings in, held in large blocks: it grows without
// copying what it holds, and gives its memory back to the system whole when
// it is let go, so that a large batch never weighs twice.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "cardfile/card_record.h"

namespace quendle::interchange {

class CardBatch {
public:
    CardBatch() = default;
    CardBatch(std::initializer_list<cardfile::CardRecord> cards) {
        for (const auto& card : cards) add(card);
    }

    void add(const cardfile::CardRecord& card) {
        // A block's room is not filled before it is used: a small import
        // touches only the pages its cards take.
        if (size_ % kBlockCards == 0) blocks_.emplace_back(new Slot[kBlockCards]);
        new (&blocks_.back()[size_ % kBlockCards]) cardfile::CardRecord(card);
        ++size_;
    }
    std::size_t size() const { return size_; }
    const cardfile::CardRecord& operator[](std::size_t i) const {
        return *std::launder(reinterpret_cast<const cardfile::CardRecord*>(
            &blocks_[i / kBlockCards][i % kBlockCards]));
    }

    // Hands each card to `take` in order and lets each block go once its
    // cards are passed, so that what `take` keeps is never held twice. The
    // batch is empty after.
    template <typename Take>
    void drain(Take take) {
        for (std::size_t i = 0; i < size_; ++i) {
            take((*this)[i]);
            if ((i + 1) % kBlockCards == 0) blocks_[i / kBlockCards].reset();
        }
        blocks_.clear();
        size_ = 0;
    }

private:
    // About 600 KiB a block: the system's own pages, not the heap's.
    static constexpr std::size_t kBlockCards = 4096;
    static_assert(std::is_trivially_destructible_v<cardfile::CardRecord>);
    struct Slot {
        alignas(cardfile::CardRecord) unsigned char bytes[sizeof(cardfile::CardRecord)];
    };

    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace quendle::interchange
