// The window: a 640x480 canvas (the picture and the strip of drive lights)
// scaled to the window at 4:3, by whole steps unless IntegerScale=Off,
// fullscreen on request. The window is brought up to date only when the
// canvas changed or the window lost its contents, and at most once per
// display refresh.
#pragma once

#include "consoles/prism/prism_state.h"

namespace prism {

// Prints "Error initializing Video/Window: ..." and ends the process with
// status 1 when SDL cannot give a window.
void open_window(PrismState &s);
// Saves the canvas to TESSARY_SCREENSHOT (a BMP file) first, when set.
void close_window(PrismState &s);

// "Tessary - Apple IIe" (or II Plus), with what is switched on.
void update_title(PrismState &s);
void toggle_fullscreen(PrismState &s);

// Presents the canvas when it changed (or must be shown again) and a display
// refresh has passed since the last present.
void present_when_due(PrismState &s);

}  // namespace prism
