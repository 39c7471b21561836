// prism: the Apple display as a colour monitor shows it, with sound, in a
// scalable SDL 2 window.
#include <cstring>

#include "consoles/audio/machine_sound.h"
#include "consoles/common/console_switches.h"
#include "consoles/common/display_pages.h"
#include "consoles/prism/drive_lights.h"
#include "consoles/prism/input.h"
#include "consoles/prism/picture.h"
#include "consoles/prism/prism_state.h"
#include "consoles/prism/window.h"
#include "tessary/plugin.h"

TESSARY_MODULE_INFO(
    "TTYP", "Prism", "ttyprism", "0.01",
    "Copyright (c) the Tessary developers. Prism, the Apple display in colour, with sound.");
TESSARY_CONSOLE_EXPORTS(ttyprism);
TESSARY_CONSOLE_EXPORT(ttyprism, hostservices);

uint8_t ttyprism_ttykey = 0;  // the keyboard latch

namespace prism {

PrismState state;

namespace {

// The IIe switches the picture depends on, one bit each: the host changes
// double hi-res ($C05E/$C05F) without telling the console, so the frame
// compares them with those of the last drawing.
uint8_t iie_switches() {
    const MachineState &m = *state.machine;
    return static_cast<uint8_t>((m.col80 ? 1 : 0) | (m.store80 ? 2 : 0) | (m.altcharset ? 4 : 0) |
                                (m.dhires ? 8 : 0));
}

void draw() {
    const MachineState &m = *state.machine;
    PictureInputs in{};
    in.memory = m.memory;
    in.iie = m.iie != 0;
    in.switches = state.switches;
    if (in.iie) {
        in.col80 = m.col80;
        in.store80 = m.store80;
        in.altcharset = m.altcharset;
        in.dhires = m.dhires;
    }
    in.flash_inverted = state.flash_inverted;
    in.monitor = state.settings.monitor;
    in.soft = state.settings.soft;
    state.drawn_iie_switches = iie_switches();
    state.flash_on_screen = draw_picture(in, state.canvas);
    state.picture_stale = false;
    state.canvas_fresh = true;
}

// Once a frame of machine time: sound, keys, flashing, the picture, the lights.
int end_frame() {
    ++state.frames;
    if (state.frames % frames_per_flash == 0) {
        state.flash_inverted = !state.flash_inverted;
        if (state.flash_on_screen) state.picture_stale = true;
    }
    audio::end_sound_frame();
    follow_apple_keys(state);
    continue_paste(state);
    const int command = take_events(state);
    if (state.machine->iie && iie_switches() != state.drawn_iie_switches)
        state.picture_stale = true;
    if (state.picture_stale) draw();
    if (update_drive_lights(state)) state.canvas_fresh = true;
    present_when_due(state);
    return command;
}

// A write changes the picture only on the page shown (either memory: an
// 80-column or double hi-res screen shows both at the same address).
bool shows_address(int address) {
    const int page =
        console::shown_page(state.switches, state.machine->iie, state.machine->store80);
    const int text = 0x400 * (1 + page);
    if (address >= text && address < text + 0x400) return true;
    const int hires = 0x2000 * (1 + page);
    return !state.switches.text && state.switches.hires && address >= hires &&
           address < hires + 0x2000;
}

}  // namespace

}  // namespace prism

using prism::state;

TESSARY_EXPORT int ttyprism_ttyinit(MachineState *machine) {
    // The record is large (the canvas): cleared in place, never copied.
    std::memset(static_cast<void *>(&state), 0, sizeof state);
    state.machine = machine;
    state.settings = prism::read_settings();
    if (machine->iie) {
        machine->open_apple = SWITCH_OFF;
        machine->solid_apple = SWITCH_OFF;
    }
    prism::open_window(state);
    prism::open_joystick(state);
    state.picture_stale = true;
    return 0;
}

TESSARY_EXPORT int ttyprism_ttydeinit(void) {
    audio::close_machine_sound();
    prism::close_joystick(state);
    prism::close_window(state);
    SDL_Quit();
    return 0;
}

TESSARY_EXPORT int ttyprism_ttyloop(void) {
    prism::hand_next_key(state, ttyprism_ttykey);
    if (++state.steps < prism::steps_per_frame) return TTY_NOTHING;
    state.steps = 0;
    const int command = prism::end_frame();
    prism::hand_next_key(state, ttyprism_ttykey);
    return command;
}

TESSARY_EXPORT int ttyprism_ttyin(int low_address) {
    if ((low_address & 0xF0) == 0x30) audio::speaker_toggle();
    const console::SwitchAccess access =
        console::read_console_switch(state.switches, ttyprism_ttykey, state.machine, low_address);
    if (access.display_switch) state.picture_stale = true;
    return access.value;
}

TESSARY_EXPORT int ttyprism_ttyout(int low_address, int /*value*/) {
    if ((low_address & 0xF0) == 0x30) audio::speaker_toggle();
    if (console::write_console_switch(state.switches, ttyprism_ttykey, state.machine, low_address))
        state.picture_stale = true;
    return 0;
}

TESSARY_EXPORT int ttyprism_ttywrite(int image_offset, int /*value*/) {
    if (!state.picture_stale && prism::shows_address(image_offset & 0xFFFF))
        state.picture_stale = true;
    return 0;
}

TESSARY_EXPORT int ttyprism_ttyiie(void) {
    state.picture_stale = true;
    return 0;
}

// The host's services: the cycle count that times the speaker, the sound
// sink, the drives' status and mounting.
TESSARY_EXPORT int ttyprism_hostservices(const TessaryHostServices *services) {
    state.services = services;
    audio::open_machine_sound(services);
    prism::update_title(state);
    return 0;
}
