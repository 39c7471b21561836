#include "consoles/audio/machine_sound.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "consoles/audio/output_probe.h"
#include "consoles/audio/step_synth.h"
#include "consoles/audio/wav_file.h"

namespace audio {
namespace {

constexpr int wanted_rate = 48000;
constexpr int device_buffer_frames = 512;
// The device is kept between these many milliseconds ahead of the speaker:
// enough to ride out a late frame, little enough to hear a key press at once.
constexpr int cushion_ms = 25;
constexpr int most_queued_ms = 40;
constexpr float speaker_amplitude = 6000.f;
constexpr int sink_sources = 32;
constexpr int sink_batch = 256;

struct SoundState {
    const TessaryHostServices *services;
    SDL_AudioDeviceID device;
    bool sdl_audio_started;
    int rate;
    WavFile wav;
    bool muted;
    bool playing;
    bool device_filled;  // the first cushion went out
    int underruns;
    // The block being built starts at machine cycle base_cycle + base_fraction.
    uint32_t base_cycle;
    double base_fraction;
    double samples_per_cycle;
    float speaker_level;
    int16_t sink_levels[sink_sources][2];
    StepSynth synth;
    int16_t block[synth_block_capacity * synth_channels];
    TessarySoundEvent events[sink_batch];
};

SoundState st;

double cycles_per_second() {
    const uint32_t cps = st.services ? st.services->cycles_per_second : 0;
    return cps ? double(cps) : double(nominal_cycles_per_second);
}

// Samples from the block start to machine cycle `cycle`.
double sample_time(uint32_t cycle) {
    const int32_t since = int32_t(cycle - st.base_cycle);
    const double t = (double(since) - st.base_fraction) * st.samples_per_cycle;
    return t < 0 ? 0 : t;
}

void play_sink_events() {
    if (!st.services->sound_read) return;
    int n;
    while ((n = st.services->sound_read(st.events, sink_batch)) > 0) {
        for (int i = 0; i < n; ++i) {
            const TessarySoundEvent &e = st.events[i];
            int16_t *last = st.sink_levels[e.source % sink_sources];
            const double t = sample_time(e.cycle);
            if (e.left != last[0]) add_step(st.synth, 0, t, float(e.left - last[0]));
            if (e.right != last[1]) add_step(st.synth, 1, t, float(e.right - last[1]));
            last[0] = e.left;
            last[1] = e.right;
        }
        if (n < sink_batch) break;
    }
}

void feed_device(const int16_t *frames, int count) {
    if (!st.device) return;
    const uint32_t frame_bytes = 2 * synth_channels;
    const int queued = int(SDL_GetQueuedAudioSize(st.device) / frame_bytes);
    const int most = st.rate * most_queued_ms / 1000;
    if (st.device_filled && queued == 0) ++st.underruns;
    if (queued < st.rate * cushion_ms / 2000) {
        // Running dry (start-up, or the host fell behind): put back a cushion
        // of silence first, so the next frames do not starve it again.
        static const int16_t silence[wanted_rate * cushion_ms / 1000 * 2 * synth_channels] = {};
        const int pad = st.rate * cushion_ms / 1000 - queued;
        const int room = int(sizeof silence / frame_bytes);
        SDL_QueueAudio(st.device, silence, uint32_t((pad < room ? pad : room) * frame_bytes));
        st.device_filled = true;
    }
    // Machine time running ahead of real time: keep the newest sound.
    const int now_queued = int(SDL_GetQueuedAudioSize(st.device) / frame_bytes);
    int keep = count;
    if (now_queued + keep > most) keep = most - now_queued > 0 ? most - now_queued : 0;
    if (keep > 0 && !st.muted)
        SDL_QueueAudio(st.device, frames + (count - keep) * synth_channels,
                       uint32_t(keep * frame_bytes));
    else if (keep > 0) {
        static const int16_t quiet[synth_block_capacity * synth_channels] = {};
        SDL_QueueAudio(st.device, quiet, uint32_t(keep * frame_bytes));
    }
}

bool open_device() {
    if (!audio_output_reachable()) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    st.sdl_audio_started = true;
    SDL_AudioSpec want{}, have{};
    want.freq = wanted_rate;
    want.format = AUDIO_S16SYS;
    want.channels = synth_channels;
    want.samples = device_buffer_frames;
    st.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!st.device) return false;
    st.rate = have.freq;
    SDL_PauseAudioDevice(st.device, 0);
    return true;
}

}  // namespace

bool open_machine_sound(const TessaryHostServices *services) {
    close_machine_sound();
    st = SoundState{};
    st.rate = wanted_rate;
    if (!services || !services->cycles) return false;  // nothing to time the toggles by
    st.services = services;
    open_device();
    const char *wav_path = std::getenv("TESSARY_AUDIO_WAV");
    if (wav_path && *wav_path) open_wav(st.wav, wav_path, st.rate);
    st.playing = st.device || st.wav.file;
    if (!st.playing) return false;
    reset_step_synth(st.synth, st.rate);
    st.speaker_level = -speaker_amplitude;
    st.base_cycle = services->cycles();
    st.samples_per_cycle = st.rate / cycles_per_second();
    return true;
}

void close_machine_sound() {
    if (st.device) SDL_CloseAudioDevice(st.device);
    st.device = 0;
    if (st.sdl_audio_started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    st.sdl_audio_started = false;
    close_wav(st.wav);
    st.playing = false;
}

void speaker_toggle() {
    if (!st.playing) return;
    const double t = sample_time(st.services->cycles());
    const float delta = -2 * st.speaker_level;
    st.speaker_level = -st.speaker_level;
    add_step(st.synth, 0, t, delta);
    add_step(st.synth, 1, t, delta);
}

void end_sound_frame() {
    if (!st.playing) return;
    play_sink_events();
    const uint32_t now = st.services->cycles();
    const double cycles_per_sample = 1.0 / st.samples_per_cycle;
    int count = int(std::floor(sample_time(now)));
    if (count > synth_block_capacity) count = synth_block_capacity;
    if (count > 0) {
        take_samples(st.synth, count, st.block);
        write_wav(st.wav, st.block, count);
        feed_device(st.block, count);
        const double start = st.base_fraction + count * cycles_per_sample;
        const double whole = std::floor(start);
        st.base_cycle += uint32_t(whole);
        st.base_fraction = start - whole;
        if (int32_t(now - st.base_cycle) > int32_t(synth_block_capacity * cycles_per_sample)) {
            // A frame far longer than a block (a dialog held the machine):
            // start afresh from now rather than carry the backlog.
            st.base_cycle = now;
            st.base_fraction = 0;
        }
    }
    // The rate may be set anew by the host (it is read each frame).
    st.samples_per_cycle = st.rate / cycles_per_second();
}

void set_sound_muted(bool muted) { st.muted = muted; }
bool sound_muted() { return st.muted; }
bool sound_playing() { return st.playing; }

int queued_sound_ms() {
    if (!st.device) return 0;
    return int(SDL_GetQueuedAudioSize(st.device) / (2 * synth_channels) * 1000 / uint32_t(st.rate));
}

int sound_underruns() { return st.underruns; }

}  // namespace audio
