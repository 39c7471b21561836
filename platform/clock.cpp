#include "platform/clock.h"

#include <sched.h>
#include <time.h>

// Nanoseconds of CLOCK_MONOTONIC: never set back, and fine enough for the
// step deadline, which is about 31800 ns apart.
std::int64_t clock_now() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t clock_frequency() { return 1000000000; }

void clock_yield() { sched_yield(); }
