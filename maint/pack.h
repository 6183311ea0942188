// trunsel: packs card files, dropping deleted and empty records and keeping
// every other record byte for byte and in order. Each file is packed under
// its lock and replaced in one step by a complete copy, so a failure leaves
// it as it was.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace quendle::maint {

// Runs trunsel with the arguments after the program name; returns the exit
// status: 255 when no file is named, 1 when a file named was not packed,
// else 0.
int runTrunsel(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace quendle::maint
