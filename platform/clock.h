// A monotonic clock fine enough to pace the machine's 32-microsecond steps,
// and a processor yield for the busy wait between them.
#pragma once

#include <cstdint>

// Current reading of the monotonic clock, in ticks.
std::int64_t clock_now();

// Ticks per second of clock_now.
std::int64_t clock_frequency();

// Lets any other ready thread run before the caller continues.
void clock_yield();
