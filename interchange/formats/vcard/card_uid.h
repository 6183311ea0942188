// The UIDs cards carry. An exported card's is made from its name and its place
// among the cards of the same name, so that exporting the same file again
// gives each card the same UID even when its other fields changed.
#pragma once

#include <string>
#include <string_view>

namespace quendle::interchange {

// A UUID (version 8, made by hashing) for the `occurrence`-th card, from 0,
// with the 30-byte name `name`.
std::string cardUid(std::string_view name, std::size_t occurrence);

// A random UUID (version 4), for a card that comes to carry one of its own.
std::string randomUuid();

}  // namespace quendle::interchange
