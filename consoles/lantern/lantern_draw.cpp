// Drawing the Apple display into the SDL surface, white on black. Every
// pixel of a cell is written whether it lights or not, so a redraw always
// overwrites what was there.
#include <cstdint>

#include "consoles/common/character_class.h"
#include "consoles/common/font.h"
#include "consoles/common/screen_geometry.h"
#include "lantern_state.h"

namespace lantern {
namespace {

// How a cell is drawn, for the cell cache.
enum CellKind : uint8_t { hires_cell = 1, text40_cell, lores_cell, text80_cell };

constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t black = 0x000000;

int displayed_page() {
    return console::shown_page(state.switches, state.machine->iie, state.machine->store80);
}

bool alternate_charset() { return state.machine->iie && state.machine->altcharset; }

// Two screen rows per glyph row; `pixel_width` screen pixels per glyph pixel.
void draw_glyph_row(int x, int y, uint8_t bits, int pixel_width) {
    SDL_Surface *s = state.surface;
    console::lock_surface(s);
    for (int k = 0; k < console::glyph_width; ++k) {
        const uint32_t colour = (bits >> k) & 1 ? white : black;
        for (int w = 0; w < pixel_width; ++w) {
            console::put_pixel(s, x + pixel_width * k + w, y, colour);
            console::put_pixel(s, x + pixel_width * k + w, y + 1, colour);
        }
    }
    console::unlock_surface(s);
}

// `pixel_width` 2: a 40-column cell at column c (x = 40 + 14c);
// `pixel_width` 1: an 80-column cell at column c (x = 40 + 7c).
void draw_character(int column, int row, uint8_t byte, int pixel_width) {
    const console::CharacterCell cell = console::classify_text_byte(byte, alternate_charset());
    const uint8_t *glyph = console::glyph_rows(cell.ascii);
    const uint8_t invert = cell.inverse ? 0x7F : 0x00;
    const int x = console::display_left + 7 * pixel_width * column;
    for (int i = 0; i < console::glyph_height; ++i)
        draw_glyph_row(x, console::display_top + 16 * row + 2 * i, glyph[i] ^ invert, pixel_width);
}

// Low resolution as dot patterns: each nibble is turned into a four-pixel
// pattern (rotated by two bits) that repeats across the 14-pixel cell.
void draw_lores_block(int column, int row, uint8_t byte) {
    SDL_Surface *s = state.surface;
    const int x = console::display_left + 14 * column;
    for (int i = 0; i < console::glyph_height; ++i) {
        const int n = i < 4 ? (byte & 0x0F) : (byte >> 4);
        const int pattern = ((n & 0xC) >> 2) | ((n & 3) << 2);
        const int y = console::display_top + 16 * row + 2 * i;
        console::lock_surface(s);
        for (int k = 0; k < 14; ++k) {
            const uint32_t colour = (pattern >> (k % 4)) & 1 ? white : black;
            console::put_pixel(s, x + k, y, colour);
            console::put_pixel(s, x + k, y + 1, colour);
        }
        console::unlock_surface(s);
    }
}

void draw_40_column_cell(int column, int row, uint8_t byte) {
    if (console::shows_text(state.switches, row))
        draw_character(column, row, byte, 2);
    else
        draw_lores_block(column, row, byte);
}

uint64_t hires_bytes(int page, int text_offset) {
    uint64_t bytes = 0;
    for (int k = 0; k < 8; ++k)
        bytes |= uint64_t(console::shown_hires(state.pages, page,
                                               text_offset + console::hires_stride * k))
                 << (8 * k);
    return bytes;
}

void paint_hires_byte(int hires_offset) {
    const int line = console::hires_line(hires_offset);
    if (state.switches.mixed && line >= 8 * console::mixed_text_first_row) return;
    const uint8_t byte = console::shown_hires(state.pages, displayed_page(), hires_offset);
    // Bit 7 picks the colour group on the machine; in monochrome it shows nothing.
    draw_glyph_row(console::display_left + 14 * console::hires_column(hires_offset),
                   console::display_top + 2 * line, byte & 0x7F, 2);
}

}  // namespace

void draw_hires_byte(int hires_offset) {
    if (console::is_screen_hole(hires_offset)) return;
    console::forget_cell(state.cells, hires_offset & 0x3FF);
    paint_hires_byte(hires_offset);
}

bool text_cell_shows_hires(int text_offset) {
    if (console::is_screen_hole(text_offset)) return false;
    return console::shows_hires(state.switches, console::text_row(text_offset));
}

void redraw_text_offset(int text_offset) {
    const int page = displayed_page();
    if (text_cell_shows_hires(text_offset)) {
        const console::CellSignature sig{hires_cell, 0, 0, 0, hires_bytes(page, text_offset)};
        if (console::cell_needs_drawing(state.cells, text_offset, sig))
            for (int k = 0; k < 8; ++k) paint_hires_byte(text_offset + console::hires_stride * k);
        return;
    }
    if (console::is_screen_hole(text_offset)) return;
    const uint8_t main_byte = console::shown_text_main(state.pages, page, text_offset);
    const uint8_t aux_byte = console::shown_text_aux(state.pages, page, text_offset);
    const int row = console::text_row(text_offset);
    const int column = console::text_column(text_offset);
    // Double low resolution is shown as 80-column characters.
    const uint8_t alternate = alternate_charset() ? 1 : 0;
    if (state.col80 && (console::shows_text(state.switches, row) ||
                        (state.machine->dhires && !state.switches.hires))) {
        const console::CellSignature sig{text80_cell, alternate, main_byte, aux_byte, 0};
        if (console::cell_needs_drawing(state.cells, text_offset, sig)) {
            draw_character(2 * column, row, aux_byte, 1);
            draw_character(2 * column + 1, row, main_byte, 1);
        }
        return;
    }
    const bool text = console::shows_text(state.switches, row);
    const console::CellSignature sig{text ? text40_cell : lores_cell, text ? alternate : uint8_t(0),
                                     main_byte, 0, 0};
    if (console::cell_needs_drawing(state.cells, text_offset, sig))
        draw_40_column_cell(column, row, main_byte);
}

void redraw_all() {
    for (int offset = 0; offset < console::text_page_size; ++offset) redraw_text_offset(offset);
}

}  // namespace lantern
