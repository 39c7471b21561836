// The machine's step: one scan line of 65 cycles, called by the CPU module,
// paced to 31440 steps a second (or the rate of [System] ClockRate=); and
// the machine reset.
#pragma once

#include "host/host_state.h"

inline constexpr int kScanlinesPerFrame = 262;
inline constexpr int kStepsPerSecond = 31440;      // 120 frames of 262 lines
inline constexpr int kRealStepsPerSecond = 15720;  // the real machine's 60 frames
inline constexpr int kCyclesPerStep = 65;

// The platform's monotonic clock.
extern const PacingClock kPlatformClock;

// One step; 0 to go on, HOSTLOOP_STOP to end the run.
int hostloop();

// Holds the machine to its target rate: once a frame, sleeps until that
// frame is due.
void throttle();

// The machine reset: cards, IIe switches, processor.
void hostreset();

// Pacing and tracing as at start-up, with `clock` for the time.
void step_start(const PacingClock *clock);

// Paces to `steps_per_second` from now on; 0 runs the machine unpaced.
void step_set_rate(std::uint32_t steps_per_second);

// Settles once, after linking, which slots' loop the step calls.
void step_prepare();
