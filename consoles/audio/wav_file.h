/*
 * A 16-bit stereo PCM WAV file written as sound is played. The sizes in the
 * header are filled in when the file is closed; a file cut short by a crash
 * still holds every sample written before it.
 */
#pragma once

#include <cstdint>
#include <cstdio>

namespace audio {

struct WavFile {
    std::FILE *file;
    uint32_t frames;  // stereo frames written so far
    bool failed;      // a write failed (said once); later samples are dropped
};

// Creates (or empties) `path`; false with a one-line message when it cannot.
bool open_wav(WavFile &wav, const char *path, int sample_rate);
void write_wav(WavFile &wav, const int16_t *frames, int count);
void close_wav(WavFile &wav);

}  // namespace audio
