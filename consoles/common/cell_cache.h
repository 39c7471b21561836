/*
 * What each text cell was last drawn from, so a full redraw repaints only the
 * cells whose picture changes.
 *
 * A cell's picture is a pure function of a few inputs: how it is drawn
 * (40-column character, low-res block, 80-column pair, hi-res column), the
 * bytes it shows and a few switch bits. A console that draws nothing else
 * into its surface may skip a cell whose inputs match the last drawing: the
 * pixels would come out the same. This is what keeps the 80-column firmware
 * usable, which touches PAGE2 (a full redraw) around every character.
 *
 * How a console uses it: reset_cell_cache() in `ttyinit`; in its redraw of
 * offset o build a CellSignature of everything the drawing reads and call
 * cell_needs_drawing(cache, o, sig) — false means skip. Any drawing that
 * bypasses the signature (for instance one hi-res byte of a cell) must call
 * forget_cell(cache, o).
 */
#pragma once

#include <cstdint>

#include "consoles/common/screen_geometry.h"

namespace console {

struct CellSignature {
    uint8_t kind;    // the console's own drawing kind; 0 is never used
    uint8_t flags;   // switch bits the drawing reads (alternate set, dhires, ...)
    uint8_t main;    // the main text byte
    uint8_t aux;     // the auxiliary text byte
    uint64_t hires;  // the eight hi-res bytes under the cell, line 0 lowest
};

struct CellCache {
    CellSignature cells[text_page_size];
};

inline void reset_cell_cache(CellCache &cache) {
    for (CellSignature &c : cache.cells) c = CellSignature{};
}

inline bool same_signature(const CellSignature &a, const CellSignature &b) {
    return a.kind == b.kind && a.flags == b.flags && a.main == b.main && a.aux == b.aux &&
           a.hires == b.hires;
}

// True when the cell must be drawn; the signature is then remembered.
inline bool cell_needs_drawing(CellCache &cache, int offset, const CellSignature &sig) {
    CellSignature &last = cache.cells[offset & (text_page_size - 1)];
    if (last.kind != 0 && same_signature(last, sig)) return false;
    last = sig;
    return true;
}

inline void forget_cell(CellCache &cache, int offset) {
    cache.cells[offset & (text_page_size - 1)].kind = 0;
}

}  // namespace console
