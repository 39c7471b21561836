// A monotonic clock for pacing the machine, and a sleep until a moment of
// that clock: the host sleeps between frames instead of spinning.
#pragma once

#include <cstdint>

// Makes this thread's timed sleeps wake close to their deadline (Linux
// otherwise lets a sleep run up to 50 microseconds long). Once, before pacing.
void clock_prepare();

// Current reading of the monotonic clock, in ticks.
std::int64_t clock_now();

// Ticks per second of clock_now.
std::int64_t clock_frequency();

// Sleeps until clock_now reaches `deadline`; returns at once when it has.
void clock_sleep_until(std::int64_t deadline);
