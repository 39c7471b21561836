#include "consoles/quillon/text_display.h"

#include "consoles/common/character_class.h"
#include "consoles/common/screen_geometry.h"
#include "consoles/quillon/screen_cells.h"

namespace quillon {

namespace tc = console;

ShownCharacter shown_character(uint8_t byte, bool alternate_charset) {
    const tc::CharacterCell cell = tc::classify_text_byte(byte, alternate_charset);
    const uint8_t attribute = cell.inverse ? kInverse : kNormal;
    // DEL has no glyph of its own on the PC; the medium shade stands in.
    if (cell.ascii == 0x7F) return {kMediumShade, attribute};
    return {cell.ascii, attribute};
}

namespace {

void put_character(State &s, int column, int row, uint8_t byte) {
    const bool alternate = s.machine->iie && s.machine->altcharset;
    const ShownCharacter shown = shown_character(byte, alternate);
    put_cell(s, column, row, shown.character, shown.attribute);
}

// A low-resolution byte is two blocks, the top one in its low nibble's
// colour: an upper half block in that colour on the bottom one's colour.
// The byte is the cell's attribute as it stands.
void put_blocks(State &s, int column, int row, uint8_t byte) {
    put_cell(s, column, row, kUpperHalfBlock, byte, true);
}

}  // namespace

void redraw_text_offset(State &s, int offset) {
    if (tc::is_screen_hole(offset)) return;
    const MachineState &machine = *s.machine;
    const int page = tc::shown_page(s.switches, machine.iie, machine.store80);
    const uint8_t main_byte = tc::shown_text_main(s.pages, page, offset);
    const int row = tc::text_row(offset);
    const int column = tc::text_column(offset);
    const bool text = tc::shows_text(s.switches, row);
    if (machine.iie && machine.col80) {
        const uint8_t aux_byte = tc::shown_text_aux(s.pages, page, offset);
        if (text) {
            put_character(s, 2 * column, row, aux_byte);
            put_character(s, 2 * column + 1, row, main_byte);
        } else {
            // Double low resolution takes the left cell from auxiliary memory.
            put_blocks(s, 2 * column, row, machine.dhires ? aux_byte : main_byte);
            put_blocks(s, 2 * column + 1, row, main_byte);
        }
        return;
    }
    if (text)
        put_character(s, column, row, main_byte);
    else
        put_blocks(s, column, row, main_byte);
}

void redraw_all_text(State &s) {
    for (int offset = 0; offset < tc::text_page_size; ++offset) redraw_text_offset(s, offset);
}

void show_graphics_indicator(State &s) {
    const bool hires_graphics = s.switches.hires && !s.switches.text;
    put_text(s, 75, kStatusRow, hires_graphics ? "HGR" : "   ");
}

void show_column_indicator(State &s, bool eighty) {
    put_text(s, 72, kStatusRow, eighty ? "80" : "40");
}

}  // namespace quillon
