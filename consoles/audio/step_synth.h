/*
 * Band-limited steps to audio samples.
 *
 * The machine's sound is a sum of step functions: the speaker jumps between
 * two levels at each toggle, a card's output holds a level from a cycle on.
 * Each jump is added as a windowed-sinc impulse at its exact fractional
 * sample time; a leaky integrator turns the impulses back into steps, band
 * limited below the output's Nyquist frequency, and lets any level that stays
 * put (a speaker left on) decay to silence, so no DC reaches the output.
 *
 * How it is used: reset_step_synth(s, rate); add_step(s, channel, t, delta)
 * with t in samples from the start of the block being built (t may be
 * fractional); take_samples(s, n, out) hands out the next n stereo frames and
 * starts the next block after them.
 */
#pragma once

#include <cstdint>

namespace audio {

inline constexpr int synth_channels = 2;
inline constexpr int step_kernel_taps = 16;
inline constexpr int step_kernel_phases = 64;
// Samples one block may hold: a frame of machine time is under 1000 at any
// device rate, so this leaves room for the steps of a slow host frame.
inline constexpr int synth_block_capacity = 16384;

struct StepSynth {
    // Impulses not yet integrated, per channel, from the block start on.
    float pending[synth_channels][synth_block_capacity + step_kernel_taps];
    float level[synth_channels];  // the leaky integrator's output
    float leak;                   // its factor per sample
};

// `sample_rate` decides how fast a held level decays (about 20 Hz high pass).
void reset_step_synth(StepSynth &s, int sample_rate);

// A jump of `delta` in `channel` at `time` samples from the block start
// (0 <= time < synth_block_capacity; later ones are placed at the end).
void add_step(StepSynth &s, int channel, double time, float delta);

// Integrates the next `count` frames (count <= synth_block_capacity) into
// `out` as interleaved 16-bit stereo, clipped; the block start moves on.
void take_samples(StepSynth &s, int count, int16_t *out);

}  // namespace audio
