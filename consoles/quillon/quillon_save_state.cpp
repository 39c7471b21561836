// quillon's save state: the latch and display switches (shared layout), then
// its copy of 80COL. Keys typed ahead are dropped: they belong to the run in
// which they were typed. A restore draws the whole screen afresh at the next
// flush, the status row's indicators with it.
#include "consoles/common/console_state.h"
#include "consoles/common/screen_geometry.h"
#include "consoles/quillon/quillon_exports.h"
#include "consoles/quillon/quillon_state.h"
#include "consoles/quillon/screen_cells.h"
#include "consoles/quillon/text_display.h"

using namespace quillon;
namespace tc = console;

namespace {

constexpr char kTag[4] = {'Q', 'U', 'I', 'L'};
constexpr int kExtra = 1;  // the 80COL copy

}  // namespace

TESSARY_EXPORT int ttywin_statesize(void) { return tc::console_state_size(kExtra); }

TESSARY_EXPORT int ttywin_statesave(uint8_t *buffer, int size) {
    const uint8_t extra[kExtra] = {state.col80_copy};
    return tc::save_console_state(buffer, size, kTag, ttywin_ttykey, state.switches, extra, kExtra);
}

TESSARY_EXPORT int ttywin_stateload(const uint8_t *buffer, int size) {
    uint8_t latch = 0;
    tc::DisplaySwitches switches{};
    uint8_t extra[kExtra];
    if (!tc::load_console_state(buffer, size, kTag, latch, switches, extra, kExtra))
        return TESSARY_FAIL;
    if (extra[0] != SWITCH_OFF && extra[0] != SWITCH_ON) return TESSARY_FAIL;
    ttywin_ttykey = latch;
    state.switches = switches;
    state.col80_copy = extra[0];
    state.typed.first = 0;
    state.typed.count = 0;
    if (state.machine && state.machine->iie) {
        tc::publish_display_switches(switches, *state.machine);
        show_column_indicator(state, state.col80_copy != 0);
        if (!state.col80_copy)
            for (int row = 0; row < tc::text_rows; ++row)
                for (int column = 40; column < kScreenColumns; ++column)
                    put_cell(state, column, row, ' ', kNormal);
    }
    show_graphics_indicator(state);
    state.text_redraw_pending = true;
    return TESSARY_OK;
}
