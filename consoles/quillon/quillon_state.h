// The state of the terminal console: one record, reset by ttyinit.
#pragma once

#include <cstdint>

#include "consoles/common/console_switches.h"
#include "consoles/common/display_pages.h"
#include "consoles/quillon/typed_keys.h"
#include "tessary/plugin.h"

namespace quillon {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kStatusRow = 24;

// A cell as the PC text screen holds it: attribute in the high byte, the
// code page 437 character in the low byte; above them a flag for a cell
// whose two colour numbers are the machine's low-resolution colours rather
// than the PC console's.
using Cell = uint32_t;
inline constexpr Cell kMachineColours = 0x10000;
constexpr Cell make_cell(uint8_t character, uint8_t attribute, bool machine_colours = false) {
    return static_cast<Cell>(attribute << 8 | character) | (machine_colours ? kMachineColours : 0);
}
inline constexpr uint8_t kNormal = 0x07;   // light grey on black
inline constexpr uint8_t kInverse = 0x70;  // black on light grey
inline constexpr uint8_t kUpperHalfBlock = 0xDF;
inline constexpr uint8_t kMediumShade = 0xB1;
// What the console shows where the machine never draws.
inline constexpr Cell kBlankCell = make_cell(' ', kNormal);

struct State {
    MachineState *machine;
    console::DisplaySwitches switches;
    console::DisplayPages pages;
    uint8_t col80_copy;  // for the 40/80 indicator and the clearing in ttyiie
    // Drawing writes the wanted screen; the flush at the start of ttyloop
    // sends the cells that differ from the shown screen to the terminal.
    Cell wanted[kScreenRows][kScreenColumns];
    Cell shown[kScreenRows][kScreenColumns];
    bool wanted_touched;       // a cell was put since the last flush
    bool repaint_all;          // the terminal lost what it showed: send every cell
    bool show_pending;         // cells were sent that the terminal does not show yet
    bool text_redraw_pending;  // a switch changed: redraw all 1024 offsets before the flush
    int polls_to_skip;         // ttyloop calls left before the next look at the input
    TypedKeys typed;           // keys waiting for the program to take the one before
    // The notice at the left of the status row: start-up lines hidden (for a
    // few seconds), then how many messages are held until the run ends.
    long startup_notice_until_ms;  // 0: not shown (any more)
    int held_lines_shown;
    int polls_to_notice_check;
};

extern State state;

}  // namespace quillon
