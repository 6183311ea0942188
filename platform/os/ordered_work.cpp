/*
 * Counts the processors in the calling thread's affinity mask, or takes 1 when that cannot be
 * read.
 */
#include "platform/os/ordered_work.h"

#include <sched.h>

namespace quendle::platform {

unsigned processorsAtHand() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

}  // namespace quendle::platform
