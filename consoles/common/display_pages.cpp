/*
 * Stores six pointers into the memory image and copies no bytes, so they follow every later write
 * but stay valid only while that image does.
 */
#include "consoles/common/display_pages.h"

#include "tessary/plugin.h"

namespace console {

void compute_display_pages(DisplayPages &pages, const uint8_t *memory) {
    pages.text_main[0] = memory + 0x0400;
    pages.text_main[1] = memory + 0x0800;
    pages.text_aux[0] = memory + TESSARY_AUX_OFFSET + 0x0400;
    pages.text_aux[1] = memory + TESSARY_AUX_OFFSET + 0x0800;
    pages.hires_main[0] = memory + 0x2000;
    pages.hires_main[1] = memory + 0x4000;
}

}  // namespace console
