// The four export and print utilities, each the frame with its own texts and
// record writer.
#pragma once

#include "export/frame.h"

namespace quendle::exporter {

// Text report: a header and a numbered block of lines per record.
extern const Program kLorvent;
// Delimited ASCII: one line of seven quoted fields per record.
extern const Program kSandrick;
// Rotary-index cards on LPT1: a header card and 13 lines per record.
extern const Program kPindrel;
// One-across mailing labels on LPT1: a header label and 6 lines per record.
extern const Program kObbelin;

}  // namespace quendle::exporter
