/*
 * Keeps the console's copy of the four display switches and, on a IIe machine, mirrors them into
 * MachineState as 0 or 1. Accesses are routed by the high nibble of the low address byte: a $C00x
 * read returns the latch, $C01x clears the strobe and returns the latch, $C05x sets a display
 * switch; the returned flag says whether a display switch was touched.
 */
#include "consoles/common/console_switches.h"

#include "consoles/common/keyboard_latch.h"

namespace console {

void publish_display_switches(const DisplaySwitches &switches, MachineState &machine) {
    machine.text = switches.text ? 1 : 0;
    machine.mixed = switches.mixed ? 1 : 0;
    machine.page2 = switches.page2 ? 1 : 0;
    machine.hires = switches.hires ? 1 : 0;
}

// Only the low nibble of n is used, e.g. n=3 ($C053) sets mixed to 1.
void apply_display_switch(DisplaySwitches &switches, MachineState *machine, int n) {
    // Even addresses turn a switch off, odd ones on: $C050 graphics, $C051 text, ...
    const uint8_t on = static_cast<uint8_t>(n & 1);
    switch (n & 0x0F) {
    case 0:
    case 1: switches.text = on; break;
    case 2:
    case 3: switches.mixed = on; break;
    case 4:
    case 5: switches.page2 = on; break;
    case 6:
    case 7: switches.hires = on; break;
    default: break;  // $C058-$C05F: annunciators, nothing the display keeps
    }
    if (machine && machine->iie) publish_display_switches(switches, *machine);
}

SwitchAccess read_console_switch(DisplaySwitches &switches, uint8_t &latch, MachineState *machine,
                                 int low_address) {
    switch (low_address & 0xF0) {
    case 0x00: return {latch, false};
    case 0x10: clear_strobe(latch); return {latch, false};
    case 0x50: apply_display_switch(switches, machine, low_address & 0x0F); return {0, true};
    default: return {0, false};
    }
}

bool write_console_switch(DisplaySwitches &switches, uint8_t &latch, MachineState *machine,
                          int low_address) {
    switch (low_address & 0xF0) {
    // A write to $C00x falls to the default and changes nothing.
    case 0x10: clear_strobe(latch); return false;
    case 0x50: apply_display_switch(switches, machine, low_address & 0x0F); return true;
    default: return false;
    }
}

}  // namespace console
