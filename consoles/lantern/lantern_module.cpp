// lantern: the Apple display in white on black in a 640x480 SDL window.
#include "lantern_state.h"

#include "consoles/common/console_switches.h"
#include "consoles/common/display_pages.h"
#include "consoles/common/sdl_console.h"
#include "tessary/plugin.h"

TESSARY_MODULE_INFO(
    "TTYP", "SDL Terminal", "ttysdl", "0.03",
    "Copyright (c) the Tessary developers. SDL Terminal, a monochrome Apple II display.");
uint8_t ttysdl_ttykey = 0;  // the keyboard latch

namespace lantern {
LanternState state;
}  // namespace lantern

using lantern::state;

TESSARY_EXPORT int ttysdl_ttyinit(MachineState *machine) {
    state = {};
    state.machine = machine;
    console::compute_display_pages(state.pages, machine->memory);
    state.surface = console::open_console_window("SDL Terminal");
    return 0;
}

TESSARY_EXPORT int ttysdl_ttydeinit(void) {
    console::close_console_window(state.surface);
    state.surface = nullptr;
    return 0;
}

TESSARY_EXPORT int ttysdl_ttyloop(void) {
    return console::run_console_loop(state.loop, state.machine, ttysdl_ttykey, state.surface);
}

TESSARY_EXPORT int ttysdl_ttyin(int low_address) {
    const console::SwitchAccess access =
        console::read_console_switch(state.switches, ttysdl_ttykey, state.machine, low_address);
    if (access.display_switch) lantern::redraw_all();
    return access.value;
}

TESSARY_EXPORT int ttysdl_ttyout(int low_address, int /*value*/) {
    if (console::write_console_switch(state.switches, ttysdl_ttykey, state.machine, low_address))
        lantern::redraw_all();
    return 0;
}

// Only the byte's own cell is redrawn, and only when the written page is the
// one the page 2 switch shows; the auxiliary flag is dropped, so an auxiliary
// write redraws the same place as a main one.
TESSARY_EXPORT int ttysdl_ttywrite(int image_offset, int /*value*/) {
    const int address = image_offset & 0xFFFF;
    const bool page2 = state.switches.page2;
    if (address >= 0x0400 && address < 0x0800) {
        if (!page2) lantern::redraw_text_offset(address & 0x3FF);
    } else if (address >= 0x0800 && address < 0x0C00) {
        if (page2) lantern::redraw_text_offset(address & 0x3FF);
    } else if (address >= 0x2000 && address < 0x4000) {
        if (!page2 && lantern::text_cell_shows_hires(address & 0x3FF))
            lantern::draw_hires_byte(address - 0x2000);
    } else if (address >= 0x4000 && address < 0x6000) {
        if (page2 && lantern::text_cell_shows_hires(address & 0x3FF))
            lantern::draw_hires_byte(address - 0x4000);
    }
    return 0;
}

TESSARY_EXPORT int ttysdl_ttyiie(void) {
    if (state.machine->iie && state.machine->col80 != state.col80) {
        state.col80 = state.machine->col80;
        lantern::redraw_all();
    }
    return 0;
}
