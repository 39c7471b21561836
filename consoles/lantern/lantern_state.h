// The one state record of the lantern console, shared by its source files.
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
TESSARY_CONSOLE_EXPORTS(ttysdl);
TESSARY_CONSOLE_EXPORT(ttysdl, statesize);
TESSARY_CONSOLE_EXPORT(ttysdl, statesave);
TESSARY_CONSOLE_EXPORT(ttysdl, stateload);

namespace lantern {

struct LanternState {
    MachineState *machine;
    console::DisplayPages pages;
    console::DisplaySwitches switches;
    uint8_t col80;  // the 80COL switch as last seen by ttyiie
    SDL_Surface *surface;
    console::ConsoleLoopState loop;
    console::CellCache cells;  // what each cell was last drawn from
};

extern LanternState state;

// Drawing (lantern_draw.cpp). Offsets are text-page offsets 0-$3FF or
// hi-res page offsets 0-$1FFF.
bool text_cell_shows_hires(int text_offset);
void redraw_text_offset(int text_offset);
void redraw_all();
void draw_hires_byte(int hires_offset);  // one byte of a cell: forgets the cell's signature

}  // namespace lantern
