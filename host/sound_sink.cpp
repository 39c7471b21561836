/*
 * Keeps pending sound events in one file-scope ring: put writes at oldest plus count, wrapping at
 * kSoundSinkEvents, and take copies from oldest onward, so events leave in the order they came. A
 * full ring drops its oldest event to make room; clear empties the ring but keeps the dropped
 * count.
 */
#include "host/sound_sink.h"

#include <algorithm>

namespace {

struct SoundSink {
    TessarySoundEvent events[kSoundSinkEvents];
    int oldest;  // index of the oldest pending event
    int count;   // pending events
    std::uint32_t dropped;
};

SoundSink sink;

std::int16_t clamp_level(int level) {
    return static_cast<std::int16_t>(std::clamp(level, -32768, 32767));
}

}  // namespace

void sound_sink_put(int source, std::uint32_t cycle, int left, int right) {
    if (source < 0 || source > 31) return;  // the sources the record names
    // Advancing oldest frees its slot, which the new event then fills, so count never exceeds the
    // capacity.
    if (sink.count == kSoundSinkEvents) {
        sink.oldest = (sink.oldest + 1) % kSoundSinkEvents;
        --sink.count;
        ++sink.dropped;
    }
    TessarySoundEvent &event = sink.events[(sink.oldest + sink.count) % kSoundSinkEvents];
    event.cycle = cycle;
    event.source = static_cast<std::uint8_t>(source);
    event.reserved = 0;
    event.left = clamp_level(left);
    event.right = clamp_level(right);
    ++sink.count;
}

int sound_sink_take(TessarySoundEvent *events, int max) {
    if (!events || max <= 0) return 0;
    int taken = std::min(max, sink.count);
    for (int i = 0; i < taken; ++i) events[i] = sink.events[(sink.oldest + i) % kSoundSinkEvents];
    sink.oldest = (sink.oldest + taken) % kSoundSinkEvents;
    sink.count -= taken;
    return taken;
}

std::uint32_t sound_sink_dropped() { return sink.dropped; }

void sound_sink_clear() {
    sink.oldest = 0;
    sink.count = 0;
}
