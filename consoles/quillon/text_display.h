// The Apple text page as console cells: characters in text rows, two
// coloured blocks a cell in low-resolution rows; hi-res graphics is not
// shown, only named on the status row.
#pragma once

#include "consoles/quillon/quillon_state.h"

namespace quillon {

// The code page 437 character and attribute a text byte is shown with.
struct ShownCharacter {
    uint8_t character;
    uint8_t attribute;
};
ShownCharacter shown_character(uint8_t byte, bool alternate_charset);

// Redraws the cell(s) of text offset o (0-$3FF) from the displayed page.
void redraw_text_offset(State &s, int offset);
void redraw_all_text(State &s);

// Status row: "HGR" at column 75 while hi-res graphics is selected.
void show_graphics_indicator(State &s);
// Status row: "40" or "80" at column 72 (IIe only).
void show_column_indicator(State &s, bool eighty);

}  // namespace quillon
