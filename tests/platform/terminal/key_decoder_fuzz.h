// The key decoder's fuzzed property: the input's first byte says into what
// pieces the rest is cut; the pieces, arriving within the timeout of each
// other, decode exactly as the whole does, into keys the PC keyboard could give,
// for a line and for commands alike.
#pragma once

#include <string_view>

namespace quendle::test {

bool keyDecoderHolds(std::string_view input);

}  // namespace quendle::test
