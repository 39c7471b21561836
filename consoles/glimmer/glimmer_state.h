// The one state record of the glimmer console, shared by its source files.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "consoles/common/cell_cache.h"
#include "consoles/common/console_switches.h"
#include "consoles/common/display_pages.h"
#include "consoles/common/sdl_console.h"
#include "tessary/plugin.h"

// The console's exports, declared from the interface's function types: a
// definition with another signature does not compile.
TESSARY_CONSOLE_EXPORTS(ttywren);
TESSARY_CONSOLE_EXPORT(ttywren, statesize);
TESSARY_CONSOLE_EXPORT(ttywren, statesave);
TESSARY_CONSOLE_EXPORT(ttywren, stateload);

namespace glimmer {

// The IIe display switches as of the last ttyiie: glimmer draws from these
// copies, never from MachineState, so a change shows at the next ttyiie.
struct IieCopies {
    uint8_t col80;
    uint8_t store80;
    uint8_t altcharset;
    uint8_t dhires;
};

struct GlimmerState {
    MachineState *machine;
    console::DisplayPages pages;
    console::DisplaySwitches switches;
    IieCopies iie;
    SDL_Surface *surface;
    console::ConsoleLoopState loop;
    console::CellCache cells;  // what each cell was last drawn from
};

extern GlimmerState state;

// Drawing (glimmer_draw.cpp); each takes and releases the surface lock once.
void redraw_text_offset_locked(int text_offset);
void redraw_all_locked();

}  // namespace glimmer
