// glimmer's save state: the latch and display switches (shared layout),
// then its copies of the IIe switches and the frame phase of its window
// updates. A restore redraws the whole screen from the restored memory.
#include "consoles/common/console_state.h"
#include "glimmer_state.h"

using glimmer::state;

namespace {

constexpr char kTag[4] = {'G', 'L', 'I', 'M'};
constexpr int kExtra = 6;  // 80COL, 80STORE, ALTCHARSET, DHIRES copies; frame counter (two bytes)

bool is_switch(uint8_t value) { return value == SWITCH_OFF || value == SWITCH_ON; }

}  // namespace

TESSARY_EXPORT int ttywren_statesize(void) { return console::console_state_size(kExtra); }

TESSARY_EXPORT int ttywren_statesave(uint8_t *buffer, int size) {
    const uint8_t extra[kExtra] = {state.iie.col80,
                                   state.iie.store80,
                                   state.iie.altcharset,
                                   state.iie.dhires,
                                   static_cast<uint8_t>(state.loop.frame_counter),
                                   static_cast<uint8_t>(state.loop.frame_counter >> 8)};
    return console::save_console_state(buffer, size, kTag, ttywren_ttykey, state.switches, extra,
                                       kExtra);
}

TESSARY_EXPORT int ttywren_stateload(const uint8_t *buffer, int size) {
    uint8_t latch = 0;
    console::DisplaySwitches switches{};
    uint8_t extra[kExtra];
    if (!console::load_console_state(buffer, size, kTag, latch, switches, extra, kExtra))
        return TESSARY_FAIL;
    const uint16_t frame = static_cast<uint16_t>(extra[4] | extra[5] << 8);
    for (int i = 0; i < 4; ++i)
        if (!is_switch(extra[i])) return TESSARY_FAIL;
    if (frame >= console::steps_per_frame) return TESSARY_FAIL;
    ttywren_ttykey = latch;
    state.switches = switches;
    state.iie = {extra[0], extra[1], extra[2], extra[3]};
    state.loop.frame_counter = frame;
    if (state.machine && state.machine->iie)
        console::publish_display_switches(switches, *state.machine);
    console::reset_cell_cache(state.cells);
    if (state.surface) glimmer::redraw_all_locked();
    return TESSARY_OK;
}
