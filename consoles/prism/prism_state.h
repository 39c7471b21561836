// The one state record of the prism console, shared by its source files.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "consoles/common/console_switches.h"
#include "consoles/common/typed_keys.h"
#include "consoles/prism/picture.h"
#include "consoles/prism/settings.h"
#include "tessary/plugin.h"

namespace prism {

inline constexpr int steps_per_frame = 262;  // ttyloop calls (scan lines) a frame
inline constexpr int frames_per_flash = 16;  // half a flash cycle: about 1.9 Hz
inline constexpr int drive_slots = 8;
inline constexpr int paste_text_capacity = 65536;

// What was last drawn around the picture for one drive.
struct DriveLight {
    bool known;  // the card reports this drive
    TessaryDriveStatus status;
};

struct PrismState {
    MachineState *machine;
    const TessaryHostServices *services;  // null until (unless) the host hands them over
    console::DisplaySwitches switches;
    Settings settings;

    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *texture;
    SDL_GameController *controller;
    bool fullscreen;
    uint32_t canvas[canvas_width * canvas_height];

    int steps;        // ttyloop calls into the frame
    uint32_t frames;  // frames since start-up
    bool flash_inverted;
    bool flash_on_screen;
    bool picture_stale;          // memory or switches changed since the last drawing
    uint8_t drawn_iie_switches;  // 80COL, 80STORE, ALTCHARSET, double hi-res as last drawn
    bool canvas_fresh;           // the canvas changed since the last present
    bool must_present;           // the window needs the canvas again (exposed, resized)
    uint64_t last_present;       // SDL performance counter
    uint64_t present_interval;
    int presents;  // windows brought up to date since start-up

    DriveLight lights[drive_slots][2];
    bool fast_forward;
    // The mouse as the joystick (Joystick=Mouse): where it was last seen over
    // the window, and its left and right buttons in bits 0 and 1.
    bool mouse_seen;
    int mouse_x, mouse_y;
    uint8_t mouse_buttons;
    bool paddles_handed;  // the host's game port reads our joystick
    console::TypedKeys typed;
    // Pasted text waiting for room in the typed-ahead queue.
    char paste_text[paste_text_capacity];
    int paste_length, paste_next;
};

extern PrismState state;

}  // namespace prism
