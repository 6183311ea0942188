/*
 * Streams records through a buffering output into a copy that gets the target's name last. The
 * order is create, add for each record, finish, commit; remove undoes the work at whichever step
 * it stopped.
 */
#include "maint/split_target.h"

#include <unistd.h>

#include <utility>

#include "maint/white_space.h"
#include "platform/os/error.h"

namespace quendle::maint {

using cardfile::Field;

// The callback holds `this` and looks up copy_ when bytes arrive, so create() must have run before
// output_ passes any on.
SplitTarget::SplitTarget(std::string name)
    : name_(std::move(name)),
      output_([this](std::string_view bytes) { asTarget([&] { copy_->write(bytes); }); }) {}

template <typename Operation>
void SplitTarget::asTarget(Operation operation) {
    try {
        operation();
    } catch (const platform::Error& e) {
        // Without an errno there is no system text to retell, so the error goes on unchanged.
        if (e.sysErrno() == 0) throw;
        throw platform::errorFromErrno(e.sysErrno(), name_);
    }
}

void SplitTarget::create() {
    asTarget([&] { copy_.emplace(platform::directoryOf(name_)); });
}

void SplitTarget::add(const cardfile::CardRecord& record) {
    std::string_view name = record.field(Field::Name);
    if (count_ == 0) firstName_ = name;
    lastName_.assign(name);
    ++count_;
    output_.add(record);
}

std::string_view SplitTarget::firstName() const {
    return trimTrailingWhiteSpace(firstName_);
}

std::string_view SplitTarget::lastName() const {
    return trimTrailingWhiteSpace(lastName_);
}

void SplitTarget::finish() {
    // Held records must reach the copy before the copy itself is flushed.
    output_.flush();
    // The permissions come with the name, in commit(): until then the copy
    // keeps the mark of a leftover.
    asTarget([&] { copy_->flush(); });
}

void SplitTarget::commit() {
    asTarget([&] { copy_->commitAsNew(name_); });
    // Set only once commitAsNew has returned: after a failed commit, remove() must not unlink an
    // entry someone else made under that name.
    committed_ = true;
}

void SplitTarget::remove() {
    if (committed_) ::unlink(name_.c_str());
    committed_ = false;
    copy_.reset();
}

}  // namespace quendle::maint
