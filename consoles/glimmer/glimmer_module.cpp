// glimmer: the Apple display in colour in a 640x480 SDL window.
#include "glimmer_state.h"

#include "consoles/common/console_switches.h"
#include "consoles/common/display_pages.h"
#include "consoles/common/sdl_console.h"
#include "tessary/plugin.h"

TESSARY_MODULE_INFO("TTYP", "SDL-WREN", "ttywren", "0.03",
                    "Copyright (c) the Tessary developers. SDL-WREN, a colour Apple II display.");
uint8_t ttywren_ttykey = 0;  // the keyboard latch

namespace glimmer {
GlimmerState state;
}  // namespace glimmer

using glimmer::state;

TESSARY_EXPORT int ttywren_ttyinit(MachineState *machine) {
    state = {};
    state.machine = machine;
    console::compute_display_pages(state.pages, machine->memory);
    if (machine->iie) {
        machine->open_apple = SWITCH_OFF;
        machine->solid_apple = SWITCH_OFF;
    }
    state.surface = console::open_console_window("SDL Terminal (WREN)");
    return 0;
}

TESSARY_EXPORT int ttywren_ttydeinit(void) {
    console::close_console_window(state.surface);
    state.surface = nullptr;
    return 0;
}

TESSARY_EXPORT int ttywren_ttyloop(void) {
    return console::run_console_loop(state.loop, state.machine, ttywren_ttykey, state.surface);
}

TESSARY_EXPORT int ttywren_ttyin(int low_address) {
    const console::SwitchAccess access =
        console::read_console_switch(state.switches, ttywren_ttykey, state.machine, low_address);
    if (access.display_switch) glimmer::redraw_all_locked();
    return access.value;
}

TESSARY_EXPORT int ttywren_ttyout(int low_address, int /*value*/) {
    if (console::write_console_switch(state.switches, ttywren_ttykey, state.machine, low_address))
        glimmer::redraw_all_locked();
    return 0;
}

// Any write to a text or hi-res page redraws its cell from the displayed
// page; a write to the page not shown therefore changes nothing on screen.
TESSARY_EXPORT int ttywren_ttywrite(int image_offset, int /*value*/) {
    const int address = image_offset & 0xFFFF;
    if ((address >= 0x0400 && address < 0x0C00) || (address >= 0x2000 && address < 0x6000))
        glimmer::redraw_text_offset_locked(address & 0x3FF);
    return 0;
}

TESSARY_EXPORT int ttywren_ttyiie(void) {
    state.iie.col80 = state.machine->col80;
    state.iie.store80 = state.machine->store80;
    state.iie.altcharset = state.machine->altcharset;
    state.iie.dhires = state.machine->dhires;
    glimmer::redraw_all_locked();
    return 0;
}
