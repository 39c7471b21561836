// What tells the two SDL consoles apart where the shared display tests look:
// their names, where the Apple display sits in the window, and the colours
// they draw in. Everything else the shared tests expect of both alike.
#pragma once

#include <cstdint>

struct ConsoleDescription {
    const char *export_prefix;  // mod_pref, also the prefix of every export
    const char *name;           // mod_name
    const char *caption;        // the window title
    int window_width, window_height;
    int display_left, display_top;  // the 560x384 Apple display inside the window
    int cell_width, cell_height;    // a 40-column cell in screen pixels
    uint32_t lit, unlit;            // a normal character's pixels; inverse swaps them
    uint32_t hires_on, hires_off;   // a hi-res dot
    // The colour of screen pixel k (0-13 from the cell's left edge) of a
    // low-resolution block half showing `nibble`.
    uint32_t (*lores_pixel)(int nibble, int k);
};

// The description whose export_prefix is `prefix`, or null.
const ConsoleDescription *find_console_description(const char *prefix);
