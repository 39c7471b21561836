// Whether the default audio device can be reached at all, asked before SDL's
// audio is started: on a machine without any sound (a server, a container)
// the ALSA library prints a page of "cannot find card" errors when SDL tries
// it, long after the console took the terminal over.
#pragma once

namespace audio {

// True when the user chose SDL's driver (SDL_AUDIODRIVER, e.g. dummy or
// disk), when a sound server answers (PULSE_SERVER, or a PulseAudio or
// PipeWire socket in XDG_RUNTIME_DIR or /run/pulse), or when a sound card
// exists (a controlC* file in `sound_devices`, normally /dev/snd).
bool audio_output_reachable(const char *sound_devices = "/dev/snd");

}  // namespace audio
