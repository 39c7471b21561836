// lantern's save state: the latch and display switches (shared layout),
// then its copy of 80COL and the frame phase of its window updates. A
// restore redraws the whole screen from the restored memory.
#include "consoles/common/console_state.h"
#include "lantern_state.h"

using lantern::state;

namespace {

constexpr char kTag[4] = {'L', 'A', 'N', 'T'};
constexpr int kExtra = 3;  // 80COL copy, frame counter (two bytes)

}  // namespace

TESSARY_EXPORT int ttysdl_statesize(void) { return console::console_state_size(kExtra); }

TESSARY_EXPORT int ttysdl_statesave(uint8_t *buffer, int size) {
    const uint8_t extra[kExtra] = {state.col80, static_cast<uint8_t>(state.loop.frame_counter),
                                   static_cast<uint8_t>(state.loop.frame_counter >> 8)};
    return console::save_console_state(buffer, size, kTag, ttysdl_ttykey, state.switches, extra,
                                       kExtra);
}

TESSARY_EXPORT int ttysdl_stateload(const uint8_t *buffer, int size) {
    uint8_t latch = 0;
    console::DisplaySwitches switches{};
    uint8_t extra[kExtra];
    if (!console::load_console_state(buffer, size, kTag, latch, switches, extra, kExtra))
        return TESSARY_FAIL;
    const uint16_t frame = static_cast<uint16_t>(extra[1] | extra[2] << 8);
    if ((extra[0] != SWITCH_OFF && extra[0] != SWITCH_ON) || frame >= console::steps_per_frame)
        return TESSARY_FAIL;
    ttysdl_ttykey = latch;
    state.switches = switches;
    state.col80 = extra[0];
    state.loop.frame_counter = frame;
    if (state.machine && state.machine->iie)
        console::publish_display_switches(switches, *state.machine);
    console::reset_cell_cache(state.cells);
    if (state.surface) lantern::redraw_all();
    return TESSARY_OK;
}
