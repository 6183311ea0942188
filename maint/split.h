// divarn: splits a card file in two at a name. The live records before the
// first one that reaches the split name go to the first target, that one and
// all after it to the second; the source is never changed.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace quendle::maint {

// Runs divarn with the arguments after the program name; returns the exit
// status (0, or 255 on every failure).
int runDivarn(std::span<const std::string> args, std::istream& in, std::ostream& out,
              std::ostream& err);

}  // namespace quendle::maint
