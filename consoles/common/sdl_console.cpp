/*
 * Opens and closes the SDL window and runs one ttyloop step. Each step refreshes the apple keys on
 * a IIe, shows the surface once a frame, drains the SDL event queue through the key translation
 * and latches at most one character. ConsoleLoopState keeps only the frame counter between calls,
 * while the latch and MachineState are shared with the host. close_console_window ends with
 * SDL_Quit, so it belongs after the last loop call.
 */
#include "consoles/common/sdl_console.h"

#include <cstdio>
#include <cstdlib>

#include "consoles/common/keyboard_latch.h"
#include "consoles/common/sdl_keys.h"

namespace console {

SDL_Surface *open_console_window(const char *caption) {
    // Either failure ends the process with status 1, so callers never get a null surface.
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "Error initializing Video: %s\n", SDL_GetError());
        std::exit(1);
    }
    SDL_WM_SetCaption(caption, "Test Icon");
    SDL_EnableKeyRepeat(250, 30);
    SDL_Surface *surface = SDL_SetVideoMode(window_width, window_height, 24, SDL_HWPALETTE);
    if (!surface) {
        std::fprintf(stderr, "Error initializing Window: %s\n", SDL_GetError());
        std::exit(1);
    }
    return surface;
}

void close_console_window(SDL_Surface *surface) {
    const char *screenshot = std::getenv("TESSARY_SCREENSHOT");
    // The BMP is saved only with a surface and a non-empty variable; a failed save is reported and
    // SDL still shuts down.
    if (surface && screenshot && *screenshot && SDL_SaveBMP(surface, screenshot) != 0)
        std::fprintf(stderr, "Could not save the screen to %s: %s\n", screenshot, SDL_GetError());
    SDL_Quit();
}

int run_console_loop(ConsoleLoopState &loop, MachineState *machine, uint8_t &latch,
                     SDL_Surface *surface) {
    if (machine && machine->iie) {
        const SDLMod mods = SDL_GetModState();
        machine->open_apple = (mods & KMOD_LALT) ? SWITCH_ON : SWITCH_OFF;
        machine->solid_apple = (mods & KMOD_RALT) ? SWITCH_ON : SWITCH_OFF;
    }

    int pending = -1;
    int pending_mods = 0;
    // From load the counter runs 1, 2, ... 261, then 262 wraps to 0, so the window is updated on
    // the 262nd call and on every 262nd after it.
    if (++loop.frame_counter >= steps_per_frame)
        loop.frame_counter = static_cast<uint16_t>(loop.frame_counter - steps_per_frame);
    if (loop.frame_counter == 0 && surface)
        SDL_UpdateRect(surface, 0, 0, window_width, window_height);

    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return TTY_QUIT;
        if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) continue;
        // The modifiers as they were when the key went down or up: SDL
        // records them in the event. By the time this loop runs, a quick
        // Ctrl+F12 or Shift+letter may have been released already.
        const int mods = event.key.keysym.mod;
        const int sym = event.key.keysym.sym;
        const KeyResult key = event.type == SDL_KEYDOWN ? translate_key_press(sym, mods)
                                                        : translate_key_release(sym, mods);
        // A command returns at once: later events stay queued, and a character taken earlier in
        // this call is never latched.
        if (key.action == KeyAction::command) return key.value;
        if (key.action == KeyAction::character) {
            pending = key.value;  // a later key in the same call replaces it
            pending_mods = mods;
        }
    }

    // Caps Lock is judged by the modifiers recorded with that last key, not the current ones.
    if (pending >= 0) latch_key(latch, apply_caps_lock(pending, pending_mods));
    return TTY_NOTHING;
}

}  // namespace console
