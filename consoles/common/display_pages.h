/*
 * The pages a console shows and the byte it shows for a screen offset.
 *
 * The text pages live at $0400 and $0800 of the memory image (main) and the
 * same plus $10000 (auxiliary); the hi-res pages at $2000 and $4000. Page 2 is
 * shown while the PAGE2 switch is on, except that on a IIe with 80STORE on the
 * switch selects main or auxiliary memory for the program, so the display
 * stays on page 1. The auxiliary byte of an 80-column cell comes from the same
 * page of auxiliary memory.
 *
 * How a console uses it: compute_display_pages(pages, state->memory) once in
 * `ttyinit`; when drawing, pick the page with shown_page() and read bytes with
 * the shown_* helpers. Pass `store80` as the console sees it (lantern reads
 * MachineState live, glimmer its own copy); it only counts in IIe mode.
 */
#pragma once

#include <cstdint>

#include "consoles/common/console_switches.h"

namespace console {

struct DisplayPages {
    const uint8_t *text_main[2];
    const uint8_t *text_aux[2];
    const uint8_t *hires_main[2];
};

void compute_display_pages(DisplayPages &pages, const uint8_t *memory);

// 0 for page 1, 1 for page 2.
inline int shown_page(const DisplaySwitches &switches, bool iie, bool store80) {
    if (iie && store80) return 0;
    return switches.page2 ? 1 : 0;
}

inline uint8_t shown_text_main(const DisplayPages &p, int page, int offset) {
    return p.text_main[page][offset];
}
inline uint8_t shown_text_aux(const DisplayPages &p, int page, int offset) {
    return p.text_aux[page][offset];
}
inline uint8_t shown_hires(const DisplayPages &p, int page, int offset) {
    return p.hires_main[page][offset];
}

}  // namespace console
