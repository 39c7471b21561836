/*
 * Writes a 44-byte PCM header with placeholder sizes at open, appends raw interleaved frames while
 * counting them, and at close seeks back to patch the data and RIFF sizes. A failed write sets
 * `failed`, so later frames are dropped and close prints no second message; close always resets
 * the struct, so a later open starts clean.
 */
#include "consoles/audio/wav_file.h"

#include <cerrno>
#include <cstring>

namespace audio {
namespace {

constexpr int channels = 2;
constexpr int bytes_per_frame = 2 * channels;
// Byte offsets in the 44-byte header: the data chunk size sits at 40, the RIFF size at 4.
constexpr long data_size_offset = 40;
constexpr long riff_size_offset = 4;

// Little-endian stores, whatever the host byte order.
void put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace

bool open_wav(WavFile &wav, const char *path, int sample_rate) {
    wav = WavFile{};
    wav.file = std::fopen(path, "wb");
    if (!wav.file) {
        std::fprintf(stderr, "Could not write the sound to %s: %s\n", path, std::strerror(errno));
        return false;
    }
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, channels);
    put32(h + 24, uint32_t(sample_rate));
    // Byte rate, e.g. 48000 Hz times 4 bytes per frame gives 192000.
    put32(h + 28, uint32_t(sample_rate * bytes_per_frame));
    put16(h + 32, bytes_per_frame);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    // 36 is the RIFF size with no samples: the 44 header bytes less the first eight; close
    // rewrites it as 36 plus the data size.
    put32(h + 4, 36);
    if (std::fwrite(h, sizeof h, 1, wav.file) != 1) {
        std::fprintf(stderr, "Could not write the sound to %s: %s\n", path, std::strerror(errno));
        (void)std::fclose(wav.file);  // already failed and said so
        wav.file = nullptr;
        return false;
    }
    return true;
}

void write_wav(WavFile &wav, const int16_t *frames, int count) {
    if (!wav.file || wav.failed || count <= 0) return;
    // WAV samples are little-endian, as this machine's are.
    if (std::fwrite(frames, bytes_per_frame, size_t(count), wav.file) != size_t(count)) {
        std::fprintf(stderr, "Could not write the sound file: %s; recording stops\n",
                     std::strerror(errno));
        wav.failed = true;
        return;
    }
    wav.frames += uint32_t(count);
}

void close_wav(WavFile &wav) {
    if (!wav.file) return;
    const uint32_t data = wav.frames * bytes_per_frame;
    uint8_t b[4];
    put32(b, data);
    // Without its sizes the file claims no sound at all: that is a failure too.
    bool finished = std::fseek(wav.file, data_size_offset, SEEK_SET) == 0 &&
                    std::fwrite(b, 4, 1, wav.file) == 1;
    put32(b, 36 + data);
    finished = finished && std::fseek(wav.file, riff_size_offset, SEEK_SET) == 0 &&
               std::fwrite(b, 4, 1, wav.file) == 1;
    // errno is captured before fclose can change it; an fclose error replaces it only when the
    // seeks and writes had succeeded.
    int error = finished ? 0 : errno;
    if (std::fclose(wav.file) != 0 && finished) {
        finished = false;
        error = errno;
    }
    // A failure write_wav already reported is not reported again.
    if (!finished && !wav.failed)
        std::fprintf(stderr, "Could not finish the sound file: %s\n", std::strerror(error));
    wav = WavFile{};
}

}  // namespace audio
