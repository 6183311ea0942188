// The cards an import brings in, held in large blocks: it grows without
// copying what it holds, and gives its memory back to the system whole when
// it is let go, so that a large batch never weighs twice.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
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
        if (size_ % kBlockCards == 0) blocks_.push_back(std::make_unique<Block>());
        (*blocks_.back())[size_ % kBlockCards] = card;
        ++size_;
    }
    std::size_t size() const { return size_; }
    const cardfile::CardRecord& operator[](std::size_t i) const {
        return (*blocks_[i / kBlockCards])[i % kBlockCards];
    }

private:
    // About 600 KiB a block: the system's own pages, not the heap's.
    static constexpr std::size_t kBlockCards = 4096;
    using Block = std::array<cardfile::CardRecord, kBlockCards>;

    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace quendle::interchange
