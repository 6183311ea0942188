// divarn: splits a card file in two at a name. The live records before the
// first one that reaches the split name go to the first target, that one and
// all after it to the second; the source is never changed.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace quendle::maint {

// Runs divarn with the arguments after the program name; returns the exit
// status (0, or 255 on every failure). When `out` is a terminal the names
// of the cards in the summary are shown as terminal text (terminal_text.h),
// elsewhere as the cards' bytes.
int runDivarn(std::span<const std::string> args, std::istream& in, std::ostream& out,
              std::ostream& err, bool outIsTerminal);

}  // namespace quendle::maint
