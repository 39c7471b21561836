// Drive lights under the picture: for every card that reports its drives, the
// slot number, then per drive a light (dark: no disk, grey: idle, green:
// reading, red: writing) and the track (Disk II) or last block (mass storage).
#pragma once

#include "consoles/prism/prism_state.h"

namespace prism {

// Asks the cards for their drives' status; redraws the strip when anything
// changed. Returns true when the canvas changed.
bool update_drive_lights(PrismState &s);

// Draws text into the canvas with the console font, one pixel per dot.
void draw_canvas_text(uint32_t *canvas, int x, int y, const char *text, uint32_t colour);

}  // namespace prism
