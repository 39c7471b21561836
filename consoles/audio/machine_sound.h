/*
 * The machine's sound, for the console that plays it: the speaker ($C030)
 * and the sound sink's sources, turned into samples by machine time and sent
 * to the default audio device (SDL 2's audio alone; no window needed) and,
 * when TESSARY_AUDIO_WAV names a file, recorded there as a WAV file.
 *
 * Every toggle and every sink event is placed at its processor cycle, and
 * machine cycles become samples at the host's cycles_per_second, so a tone
 * keeps its pitch at whatever clock rate the machine is set to. The device
 * is fed once a frame; when the machine runs ahead of real time (unpaced,
 * fast-forward) what the device cannot take in time is dropped there, never
 * in the recording.
 *
 * How a console uses it: open_machine_sound(services) once the host's
 * services arrive (without them there is no sound: nothing times the
 * toggles); speaker_toggle() on every $C030-$C03F read or write;
 * end_sound_frame() once a frame from ttyloop; close_machine_sound() in
 * ttydeinit. The toggle is the only call on a hot path: no allocation, no
 * lock, no system call.
 */
#pragma once

#include "tessary/plugin.h"

namespace audio {

// The cycle rate assumed when the host runs unpaced (cycles_per_second 0):
// the real machine's.
inline constexpr unsigned nominal_cycles_per_second = 1020484;

// Opens the device (when one exists) and the recording (when asked for).
// Returns true when sound goes somewhere.
bool open_machine_sound(const TessaryHostServices *services);
void close_machine_sound();

void speaker_toggle();
void end_sound_frame();

void set_sound_muted(bool muted);
bool sound_muted();
bool sound_playing();  // a device or a recording is open

// What the device holds and has yet to play, in milliseconds (0 without one).
int queued_sound_ms();
// Times the device ran dry since the sound opened (after its first fill).
int sound_underruns();

}  // namespace audio
