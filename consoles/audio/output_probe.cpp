/*
 * Tells whether an audio output is likely reachable, checking in order: a chosen SDL driver or a
 * Pulse server variable, a PulseAudio or PipeWire socket under XDG_RUNTIME_DIR or /run/pulse, and
 * last a controlC entry in the sound device folder; the first hit returns true.
 */
#include "consoles/audio/output_probe.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace audio {
namespace {

bool set(const char *name) {
    const char *value = std::getenv(name);
    return value && *value;
}

bool exists_in(const char *folder, const char *name) {
    char path[4096];
    // A path that would not fit the buffer counts as absent rather than being probed cut short.
    const int n = std::snprintf(path, sizeof path, "%s/%s", folder, name);
    return n > 0 && static_cast<size_t>(n) < sizeof path && access(path, F_OK) == 0;
}

bool has_sound_card(const char *sound_devices) {
    DIR *dir = opendir(sound_devices);
    if (!dir) return false;
    bool found = false;
    while (const dirent *entry = readdir(dir))
        if (std::strncmp(entry->d_name, "controlC", 8) == 0) {
            found = true;
            break;
        }
    closedir(dir);
    return found;
}

}  // namespace

bool audio_output_reachable(const char *sound_devices) {
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER")) return true;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        if (exists_in(runtime, "pulse/native") || exists_in(runtime, "pipewire-0")) return true;
    return exists_in("/run/pulse", "native") || has_sound_card(sound_devices);
}

}  // namespace audio
