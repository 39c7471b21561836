#include "consoles/audio/step_synth.h"

#include <array>
#include <cmath>
#include <cstring>

namespace audio {
namespace {

// One windowed-sinc impulse per fractional position, each summing to 1 so a
// step keeps its height exactly. The cut-off sits a little below Nyquist.
struct StepKernel {
    std::array<std::array<float, step_kernel_taps>, step_kernel_phases> phase;
};

StepKernel build_kernel() {
    StepKernel k{};
    constexpr double cutoff = 0.45;  // of the sample rate
    constexpr double pi = 3.14159265358979323846;
    const double centre = step_kernel_taps / 2 - 1;
    for (int p = 0; p < step_kernel_phases; ++p) {
        const double frac = double(p) / step_kernel_phases;
        double sum = 0;
        for (int i = 0; i < step_kernel_taps; ++i) {
            const double x = i - centre - frac;
            const double sinc =
                x == 0 ? 1.0 : std::sin(2 * pi * cutoff * x) / (2 * pi * cutoff * x);
            const double w = 0.5 + 0.5 * std::cos(pi * x / (step_kernel_taps / 2));
            const double v = sinc * (std::fabs(x) < step_kernel_taps / 2 ? w : 0.0);
            k.phase[p][i] = float(v);
            sum += v;
        }
        for (float &v : k.phase[p]) v = float(v / sum);
    }
    return k;
}

const StepKernel &kernel() {
    static const StepKernel k = build_kernel();
    return k;
}

}  // namespace

void reset_step_synth(StepSynth &s, int sample_rate) {
    std::memset(s.pending, 0, sizeof s.pending);
    for (float &l : s.level) l = 0;
    constexpr double pi = 3.14159265358979323846;
    constexpr double high_pass_hz = 20.0;
    s.leak = float(1.0 - 2 * pi * high_pass_hz / (sample_rate > 0 ? sample_rate : 48000));
    (void)kernel();
}

void add_step(StepSynth &s, int channel, double time, float delta) {
    if (time < 0) time = 0;
    if (time > synth_block_capacity - 1) time = synth_block_capacity - 1;
    const int whole = int(time);
    const int phase = int((time - whole) * step_kernel_phases);
    const float *k = kernel().phase[phase].data();
    float *p = s.pending[channel] + whole;
    for (int i = 0; i < step_kernel_taps; ++i) p[i] += delta * k[i];
}

void take_samples(StepSynth &s, int count, int16_t *out) {
    if (count > synth_block_capacity) count = synth_block_capacity;
    for (int c = 0; c < synth_channels; ++c) {
        float level = s.level[c];
        const float *in = s.pending[c];
        for (int i = 0; i < count; ++i) {
            level = level * s.leak + in[i];
            const float v = std::nearbyint(level);
            out[synth_channels * i + c] = int16_t(v > 32767.f    ? 32767.f
                                                  : v < -32768.f ? -32768.f
                                                                 : v);
        }
        // A level far below one step of the output is silence; dropping it
        // keeps the integrator out of denormal numbers.
        s.level[c] = std::fabs(level) < 1e-3f ? 0.f : level;
        // The kernel tails of late steps move to the new block start.
        const int left = synth_block_capacity + step_kernel_taps - count;
        std::memmove(s.pending[c], s.pending[c] + count, sizeof(float) * left);
        std::memset(s.pending[c] + left, 0, sizeof(float) * count);
    }
}

}  // namespace audio
