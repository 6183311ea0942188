// Cards held in large blocks: the store grows without copying or moving what
// it holds (a card's address lasts as long as the store), and gives its
// memory back to the system whole when it is let go. An import gathers its
// cards in one, and the edit that writes them takes it over as its own store,
// so that a large batch never weighs twice.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "cardfile/card_record.h"

namespace quendle::cardfile {

class CardBatch {
public:
    CardBatch() = default;
    CardBatch(std::initializer_list<CardRecord> cards) {
        for (const auto& card : cards) add(card);
    }

    void add(const CardRecord& card) {
        // A block's room is not filled before it is used: a small import
        // touches only the pages its cards take.
        if (size_ % kBlockCards == 0) blocks_.emplace_back(new Slot[kBlockCards]);
        new (&blocks_.back()[size_ % kBlockCards]) CardRecord(card);
        ++size_;
    }
    std::size_t size() const { return size_; }
    const CardRecord& operator[](std::size_t i) const {
        return *std::launder(
            reinterpret_cast<const CardRecord*>(&blocks_[i / kBlockCards][i % kBlockCards]));
    }

private:
    // About 600 KiB a block: the system's own pages, not the heap's.
    static constexpr std::size_t kBlockCards = 4096;
    static_assert(std::is_trivially_destructible_v<CardRecord>);
    struct Slot {
        alignas(CardRecord) unsigned char bytes[sizeof(CardRecord)];
    };

    std::vector<std::unique_ptr<Slot[]>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace quendle::cardfile
