/*
 * What the two SDL consoles share beyond the key table: opening and closing
 * the window, writing one pixel, surface locking, and the whole of `ttyloop`.
 *
 * How a console uses it:
 *   ttyinit:   st.surface = open_console_window("SDL Terminal");
 *              (prints "Error initializing Video/Window: ..." and ends the
 *              process with status 1 when SDL cannot give a window)
 *   ttyloop:   return run_console_loop(st.loop, st.machine, ttykey, st.surface);
 *   ttydeinit: close_console_window(st.surface);
 *   drawing:   put_pixel(surface, x, y, 0xRRGGBB) between lock_surface and
 *              unlock_surface.
 *
 * close_console_window saves the window as a BMP file first when the
 * environment variable TESSARY_SCREENSHOT names one, so a run without a
 * display (SDL_VIDEODRIVER=dummy) can still be looked at afterwards.
 */
#pragma once

#include <SDL.h>

#include <cstdint>

#include "tessary/plugin.h"

namespace console {

inline constexpr int window_width = 640;
inline constexpr int window_height = 480;
inline constexpr int display_left = 40;  // the 560x384 Apple display inside the window
inline constexpr int display_top = 48;
inline constexpr int steps_per_frame = 262;  // ttyloop calls (scan lines) per frame

SDL_Surface *open_console_window(const char *caption);
void close_console_window(SDL_Surface *surface);

// The colour goes into the surface as its raw 24-bit value in the surface's
// bytes per pixel (low byte first); a pixel outside the surface is dropped.
inline void put_pixel(SDL_Surface *surface, int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return;
    uint8_t *p = static_cast<uint8_t *>(surface->pixels) + y * surface->pitch;
    switch (surface->format->BytesPerPixel) {
    case 1: p[x] = static_cast<uint8_t>(rgb); break;
    case 2: reinterpret_cast<uint16_t *>(p)[x] = static_cast<uint16_t>(rgb); break;
    case 3:
        p += 3 * x;
        p[0] = static_cast<uint8_t>(rgb);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb >> 16);
        break;
    default: reinterpret_cast<uint32_t *>(p)[x] = rgb; break;
    }
}

// Lock only where SDL requires it; a failed lock is ignored and drawing goes on.
inline void lock_surface(SDL_Surface *surface) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
}
inline void unlock_surface(SDL_Surface *surface) {
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

struct ConsoleLoopState {
    uint16_t frame_counter;  // ttyloop calls modulo 262; 0 after load
};

// One ttyloop: apple keys (IIe), the once-per-frame window update, events,
// Caps Lock, the latch. Returns a TTY_ command code.
int run_console_loop(ConsoleLoopState &loop, MachineState *machine, uint8_t &latch,
                     SDL_Surface *surface);

}  // namespace console
