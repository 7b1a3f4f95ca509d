/*
 * Counts the processors this process may be scheduled on, or else those the system reports, and at
 * least one.
 */
#include "tools/sfxmake/ordered_work.h"

#include <sched.h>

namespace sfxmake {

unsigned DefaultThreads() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    unsigned processors = std::thread::hardware_concurrency();
    return processors > 0 ? processors : 1;
}

} // namespace sfxmake
