// Drawing the Apple display into the SDL surface in colour. The display is a
// grid of 280x192 dots of 2x2 screen pixels; 80-column characters use half
// dots, one screen pixel wide. Every pixel of a cell is written, lit or not.
#include <cstdint>

#include "consoles/common/character_class.h"
#include "consoles/common/font.h"
#include "consoles/common/screen_geometry.h"
#include "glimmer_state.h"

namespace glimmer {
namespace {

// How a cell is drawn, for the cell cache.
enum CellKind : uint8_t { text40_cell = 1, lores_cell, text80_cell, lores80_cell, hires_cell };

// The sixteen low-resolution colours as 0xRRGGBB.
constexpr uint32_t palette[16] = {
    0x000000, 0xDD0033, 0x000099, 0xDD22DD, 0x007722, 0x555555, 0x2222FF, 0x66AAFF,
    0x885500, 0xFF6600, 0xAAAAAA, 0xFF9988, 0x11DD00, 0xFFFF00, 0x44FF99, 0xFFFFFF,
};

// Colour pairs: low nibble for lit glyph pixels, high nibble for unlit ones.
constexpr uint8_t normal_pair = 0x0F;
constexpr uint8_t inverse_pair = 0xF0;

constexpr uint32_t white = palette[15];
constexpr uint32_t black = palette[0];

// `width` screen pixels from x, on the two screen rows of dot line `line`.
void fill_line(int x, int line, int width, uint32_t colour) {
    SDL_Surface *s = state.surface;
    const int y = console::display_top + 2 * line;
    for (int i = 0; i < width; ++i) {
        console::put_pixel(s, x + i, y, colour);
        console::put_pixel(s, x + i, y + 1, colour);
    }
}

bool alternate_charset() { return state.machine->iie && state.iie.altcharset; }

// `pixel_width` 2: a 40-column character (dots); 1: an 80-column one (half dots).
void draw_character(int column, int row, uint8_t byte, int pixel_width) {
    const console::CharacterCell cell = console::classify_text_byte(byte, alternate_charset());
    const uint8_t pair = cell.inverse ? inverse_pair : normal_pair;
    const uint32_t lit = palette[pair & 0x0F];
    const uint32_t unlit = palette[pair >> 4];
    const uint8_t *glyph = console::glyph_rows(cell.ascii);
    const int x = console::display_left + 7 * pixel_width * column;
    for (int i = 0; i < console::glyph_height; ++i)
        for (int k = 0; k < console::glyph_width; ++k)
            fill_line(x + pixel_width * k, 8 * row + i, pixel_width,
                      (glyph[i] >> k) & 1 ? lit : unlit);
}

// A low-resolution block: the top four dot lines in the low nibble's colour,
// the bottom four in the high nibble's, `width` screen pixels wide from x.
void draw_lores_block(int x, int row, uint8_t byte, int width) {
    for (int i = 0; i < 8; ++i)
        fill_line(x, 8 * row + i, width, palette[i < 4 ? (byte & 0x0F) : (byte >> 4)]);
}

bool shows_text(int row) { return console::shows_text(state.switches, row); }

void draw_40_column_cell(int column, int row, uint8_t byte) {
    if (shows_text(row))
        draw_character(column, row, byte, 2);
    else
        draw_lores_block(console::display_left + 14 * column, row, byte, 14);
}

void draw_80_column_cell(int column, int row, uint8_t aux_byte, uint8_t main_byte) {
    if (shows_text(row)) {
        draw_character(2 * column, row, aux_byte, 1);
        draw_character(2 * column + 1, row, main_byte, 1);
        return;
    }
    // Double low resolution takes its left half from auxiliary memory; plain
    // 80-column graphics shows the main byte in both halves.
    const int x = console::display_left + 14 * column;
    draw_lores_block(x, row, state.iie.dhires ? aux_byte : main_byte, 7);
    draw_lores_block(x + 7, row, main_byte, 7);
}

// Hi-res is monochrome here too; bit 7 (the colour group) is not shown.
void draw_hires_column(int text_offset, int page, int row, int column) {
    if (state.switches.mixed && row >= console::mixed_text_first_row) return;
    for (int k = 0; k < 8; ++k) {
        const uint8_t byte =
            console::shown_hires(state.pages, page, text_offset + console::hires_stride * k);
        for (int j = 0; j < 7; ++j)
            fill_line(console::display_left + 14 * column + 2 * j, 8 * row + k, 2,
                      (byte >> j) & 1 ? white : black);
    }
}

uint64_t hires_bytes(int page, int text_offset) {
    uint64_t bytes = 0;
    for (int k = 0; k < 8; ++k)
        bytes |= uint64_t(console::shown_hires(state.pages, page,
                                               text_offset + console::hires_stride * k))
                 << (8 * k);
    return bytes;
}

void redraw_text_offset(int text_offset) {
    if (console::is_screen_hole(text_offset)) return;
    const bool iie = state.machine->iie;
    const int page = console::shown_page(state.switches, iie, state.iie.store80);
    const uint8_t main_byte = console::shown_text_main(state.pages, page, text_offset);
    const uint8_t aux_byte = console::shown_text_aux(state.pages, page, text_offset);
    const int row = console::text_row(text_offset);
    const int column = console::text_column(text_offset);
    const bool text = shows_text(row);
    const uint8_t alternate = alternate_charset() ? 1 : 0;
    console::CellSignature sig{};
    if (iie && state.iie.col80) {
        // Under 80 columns hi-res is never drawn; graphics rows show blocks.
        sig = text ? console::CellSignature{text80_cell, alternate, main_byte, aux_byte, 0}
                   : console::CellSignature{lores80_cell, uint8_t(state.iie.dhires ? 1 : 0),
                                            main_byte, aux_byte, 0};
        if (console::cell_needs_drawing(state.cells, text_offset, sig))
            draw_80_column_cell(column, row, aux_byte, main_byte);
    } else if (console::shows_hires(state.switches, row)) {
        sig = {hires_cell, 0, 0, 0, hires_bytes(page, text_offset)};
        if (console::cell_needs_drawing(state.cells, text_offset, sig))
            draw_hires_column(text_offset, page, row, column);
    } else {
        sig = text ? console::CellSignature{text40_cell, alternate, main_byte, 0, 0}
                   : console::CellSignature{lores_cell, 0, main_byte, 0, 0};
        if (console::cell_needs_drawing(state.cells, text_offset, sig))
            draw_40_column_cell(column, row, main_byte);
    }
}

}  // namespace

void redraw_text_offset_locked(int text_offset) {
    console::lock_surface(state.surface);
    redraw_text_offset(text_offset);
    console::unlock_surface(state.surface);
}

void redraw_all_locked() {
    console::lock_surface(state.surface);
    for (int offset = 0; offset < console::text_page_size; ++offset) redraw_text_offset(offset);
    console::unlock_surface(state.surface);
}

}  // namespace glimmer
