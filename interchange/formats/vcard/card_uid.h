// The UIDs cards carry. An exported card's is made from its name and its place
// among the cards of the same name, so that exporting the same file again
// gives each card the same UID even when its other fields changed.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace quendle::interchange {

// A UUID (version 8, made by hashing) for the `occurrence`-th card, from 0,
// with the 30-byte name `name`.
std::string cardUid(std::string_view name, std::size_t occurrence);

// How many cards of a name came before each card, for its UID. A card file in
// name order, as every program keeps it, holds the cards of a name together,
// so counting the run is enough; a file out of order is counted name by name.
class NamesakeCounter {
public:
    explicit NamesakeCounter(bool inNameOrder) : inNameOrder_(inNameOrder) {}

    std::size_t next(std::string_view name) {
        if (!inNameOrder_) return byName_[std::string(name)]++;
        if (name != previous_) {
            previous_.assign(name);
            run_ = 0;
        }
        return run_++;
    }

private:
    bool inNameOrder_;
    std::string previous_;
    std::size_t run_ = 0;
    std::unordered_map<std::string, std::size_t> byName_;
};

// A random UUID (version 4), for a card that comes to carry one of its own.
std::string randomUuid();

}  // namespace quendle::interchange
