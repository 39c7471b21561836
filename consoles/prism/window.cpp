/*
 * Opens, refreshes and closes the console's SDL window. open_window must run first: it creates the
 * window, renderer and streaming texture that present_when_due uploads the canvas to, and sets the
 * present interval from the display's refresh rate. toggle_fullscreen and update_title change the
 * window in place, and close_window destroys the three SDL objects in reverse order after an
 * optional screenshot.
 */
#include "consoles/prism/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "consoles/audio/machine_sound.h"

namespace prism {

void open_window(PrismState &s) {
    // Ctrl+C and kill belong to the host, which saves the cards' settings.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Error initializing Video: %s\n", SDL_GetError());
        std::exit(1);
    }
    // Twice the canvas where the screen has room: 640x480 is small today.
    int scale = 1;
    SDL_Rect usable;
    // Doubling needs usable space on display 0 of at least 1280 wide and 1024 high.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * canvas_width &&
        usable.h >= 2 * canvas_height + 64)
        scale = 2;
    s.window = SDL_CreateWindow("Tessary", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                scale * canvas_width, scale * canvas_height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // Each object is made only when the one before it exists, so checking the texture alone
    // catches a failure at any step.
    if (s.window) s.renderer = SDL_CreateRenderer(s.window, -1, 0);
    if (s.renderer)
        s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, canvas_width, canvas_height);
    if (!s.texture) {
        std::fprintf(stderr, "Error initializing Window: %s\n", SDL_GetError());
        std::exit(1);
    }
    // The window can shrink to half the canvas, 320x240.
    SDL_SetWindowMinimumSize(s.window, canvas_width / 2, canvas_height / 2);
    // The logical size keeps the canvas at 4:3 in any window shape; the bars around it come from
    // the black clear in present_when_due.
    SDL_RenderSetLogicalSize(s.renderer, canvas_width, canvas_height);
    SDL_RenderSetIntegerScale(s.renderer, s.settings.integer_scale ? SDL_TRUE : SDL_FALSE);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, s.settings.integer_scale ? "nearest" : "linear");
    // Keys come as key presses; text input would only bring an input method.
    SDL_StopTextInput();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

    SDL_DisplayMode mode;
    int refresh = 60;
    if (SDL_GetWindowDisplayMode(s.window, &mode) == 0 && mode.refresh_rate > 0)
        refresh = mode.refresh_rate;
    // Ticks between presents: a counter at 10,000,000 per second on a 60 Hz display gives 166,666.
    s.present_interval = SDL_GetPerformanceFrequency() / uint64_t(refresh);
    s.must_present = true;
    update_title(s);
}

void close_window(PrismState &s) {
    const char *screenshot = std::getenv("TESSARY_SCREENSHOT");
    // An empty variable saves nothing.
    if (screenshot && *screenshot) {
        SDL_Surface *shot = SDL_CreateRGBSurfaceWithFormatFrom(
            s.canvas, canvas_width, canvas_height, 32, canvas_width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!shot || SDL_SaveBMP(shot, screenshot) != 0)
            std::fprintf(stderr, "Could not save the screen to %s: %s\n", screenshot,
                         SDL_GetError());
        SDL_FreeSurface(shot);
    }
    if (s.texture) SDL_DestroyTexture(s.texture);
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s.texture = nullptr;
    s.renderer = nullptr;
    s.window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void update_title(PrismState &s) {
    if (!s.window) return;
    // Once the host has handed over its services they decide the model; before that the machine
    // record does.
    const bool iie = s.services ? s.services->iie != 0 : s.machine->iie != 0;
    char title[96];
    std::snprintf(title, sizeof title, "Tessary - Apple %s%s%s", iie ? "IIe" : "II Plus",
                  audio::sound_muted() ? " (muted)" : "", s.fast_forward ? " (fast)" : "");
    SDL_SetWindowTitle(s.window, title);
}

void toggle_fullscreen(PrismState &s) {
    s.fullscreen = !s.fullscreen;
    SDL_SetWindowFullscreen(s.window, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    s.must_present = true;
}

void present_when_due(PrismState &s) {
    if (!s.canvas_fresh && !s.must_present) return;
    const uint64_t now = SDL_GetPerformanceCounter();
    // The first present is never held back; later ones wait until present_interval ticks have
    // passed, and unsigned subtraction keeps the test right across a counter wrap.
    if (s.presents && now - s.last_present < s.present_interval) return;
    // The texture is uploaded only when the canvas changed; an exposed or resized window just
    // redraws the texture it already holds.
    if (s.canvas_fresh) SDL_UpdateTexture(s.texture, nullptr, s.canvas, canvas_width * 4);
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
    s.canvas_fresh = false;
    s.must_present = false;
    s.last_present = now;
    ++s.presents;
}

}  // namespace prism
