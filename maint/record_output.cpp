/*
 * Gathers record bytes in one string and passes it to the sink at each full block; the caller must
 * end with flush() to hand on a partial one.
 */
#include "maint/record_output.h"

#include <utility>

namespace quendle::maint {

namespace {
constexpr std::size_t kBlockRecords = 434;  // about 64 KiB
constexpr std::size_t kBlockSize = kBlockRecords * cardfile::kRecordSize;
}  // namespace

RecordOutput::RecordOutput(Sink sink) : sink_(std::move(sink)) {
    pending_.reserve(kBlockSize);
}

void RecordOutput::add(const cardfile::CardRecord& record) {
    pending_ += record.bytes();
    if (pending_.size() >= kBlockSize) flush();
}

void RecordOutput::flush() {
    if (pending_.empty()) return;
    sink_(pending_);
    // Reached only if the sink did not throw; otherwise the block stays pending.
    pending_.clear();
}

}  // namespace quendle::maint
