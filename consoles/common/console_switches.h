/*
 * The display switches ($C050-$C057) and the console's soft-switch routing.
 *
 * Each console keeps one DisplaySwitches record in its state (all zero after
 * load: graphics, full screen, page 1, low resolution) and forwards its
 * `ttyin`/`ttyout` here:
 *
 *     int ttyin(int a) {
 *         SwitchAccess r = read_console_switch(st.switches, ttykey, st.machine, a);
 *         if (r.display_switch) redraw_everything();
 *         return r.value;
 *     }
 *     int ttyout(int a, int) {
 *         if (write_console_switch(st.switches, ttykey, st.machine, a)) redraw_everything();
 *         return 0;
 *     }
 *
 * `display_switch` is true for every access to $C050-$C05F, also for
 * $C058-$C05F (which change nothing) and for a switch that already held the
 * new value: the consoles redraw the whole screen after each such access.
 * In IIe mode the four switches are copied into MachineState (0 or 1) after
 * each of those accesses, so the host's PAGE2 mapping and $C01A-$C01D follow.
 */
#pragma once

#include <cstdint>

#include "tessary/plugin.h"

namespace console {

struct DisplaySwitches {
    uint8_t text;   // 1: text, 0: graphics
    uint8_t mixed;  // 1: the bottom four text rows under graphics
    uint8_t page2;  // 1: display page 2
    uint8_t hires;  // 1: high resolution
};

// Switch n = low address AND $0F of $C050-$C05F. 0-7 set or clear one switch,
// 8-15 change nothing. Afterwards, in IIe mode, MachineState gets the copies.
// `machine` may be null (no IIe copy then).
void apply_display_switch(DisplaySwitches &switches, MachineState *machine, int n);

// Copies the four switches into MachineState.text/mixed/page2/hires.
void publish_display_switches(const DisplaySwitches &switches, MachineState &machine);

struct SwitchAccess {
    int value;            // the byte the read gives
    bool display_switch;  // a $C050-$C05F access: redraw the whole screen
};

// ttyin(a): $C000-$C00F the latch; $C010-$C01F clear the strobe, then the
// latch; $C050-$C05F apply the switch, 0; anything else ($C030 speaker) 0.
SwitchAccess read_console_switch(DisplaySwitches &switches, uint8_t &latch, MachineState *machine,
                                 int low_address);

// ttyout(a, value): $C010-$C01F clear the strobe; $C050-$C05F apply the
// switch; anything else does nothing. The value never matters.
// Returns true for a $C050-$C05F access (redraw the whole screen).
bool write_console_switch(DisplaySwitches &switches, uint8_t &latch, MachineState *machine,
                          int low_address);

// True when graphics is showing hi-res at this text row: text off, hi-res on,
// and not the mixed-mode text rows 20-23.
inline bool shows_hires(const DisplaySwitches &s, int row) {
    return !s.text && s.hires && !(s.mixed && row >= 20);
}

// True when a cell of this row is drawn as text (text on, or a mixed row).
inline bool shows_text(const DisplaySwitches &s, int row) {
    return s.text || (s.mixed && row >= 20);
}

}  // namespace console
