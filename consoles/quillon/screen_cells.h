// The two cell screens of the console and the flush between them.
#pragma once

#include <cstdint>

#include "consoles/quillon/quillon_state.h"

namespace quillon {

// Wanted cells all blank, shown cells all different, so the first flush
// writes every cell.
void reset_screens(State &s);

inline void put_cell(State &s, int column, int row, uint8_t character, uint8_t attribute,
                     bool machine_colours = false) {
    s.wanted[row][column] = make_cell(character, attribute, machine_colours);
    s.wanted_touched = true;
}

// Text in the normal attribute, from (column, row) on.
void put_text(State &s, int column, int row, const char *text, uint8_t attribute = kNormal);

// Sends every wanted cell that differs from the shown one to the terminal
// (or every cell after repaint_all); they show at the next show_screen.
// Returns the cells sent.
int flush_screen(State &s);

// Brings the terminal up to date with the cells sent since the last time.
void show_screen(State &s);

}  // namespace quillon
