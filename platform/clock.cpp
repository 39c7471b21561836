#include "platform/clock.h"

#include <errno.h>
#include <sys/prctl.h>
#include <time.h>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

// Down from Linux's 50 microseconds, so that a frame's sleep ends on time.
constexpr unsigned long kTimerSlackNanoseconds = 1000;

}  // namespace

void clock_prepare() { prctl(PR_SET_TIMERSLACK, kTimerSlackNanoseconds, 0, 0, 0); }

// Nanoseconds of CLOCK_MONOTONIC: never set back, and read through the vDSO,
// so a reading costs no system call.
std::int64_t clock_now() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

std::int64_t clock_frequency() { return kNanosecondsPerSecond; }

void clock_sleep_until(std::int64_t deadline) {
    struct timespec until;
    until.tv_sec = static_cast<time_t>(deadline / kNanosecondsPerSecond);
    until.tv_nsec = static_cast<long>(deadline % kNanosecondsPerSecond);
    // An absolute deadline: a signal's interruption resumes the same sleep
    // (a quit signal is seen at the next step, at most a frame later).
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}
