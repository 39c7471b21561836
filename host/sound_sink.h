// The sound sink: sound sources (cards, and one day the host's speaker)
// hand in changes of their output stamped with processor cycles; the console
// that plays sound takes them out once a step or a frame. A fixed ring: no
// allocation when a source calls in the middle of a bus access; when it is
// full the oldest event makes room and is counted as dropped.
#pragma once

#include <cstdint>

#include "tessary/plugin.h"

inline constexpr int kSoundSinkEvents = 16384;

void sound_sink_put(int source, std::uint32_t cycle, int left, int right);

// Moves up to `max` events, oldest first, into `events`; returns how many.
int sound_sink_take(TessarySoundEvent *events, int max);

// Events dropped because the ring was full, since start-up.
std::uint32_t sound_sink_dropped();

// Forgets every pending event (a restored machine starts a new timeline);
// the dropped count stays.
void sound_sink_clear();
