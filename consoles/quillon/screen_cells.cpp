/*
 * Keeps two cell grids in State: drawing writes wanted through put_cell and put_text, flush_screen
 * sends only the cells that differ from shown and copies them into shown, and show_screen then
 * makes the terminal display what was sent. A flush with no drawing since the last one returns at
 * once unless repaint_all forces every cell out.
 */
#include "consoles/quillon/screen_cells.h"

#include <cstring>

#include "platform/terminal.h"

namespace quillon {

void reset_screens(State &s) {
    for (auto &row : s.wanted)
        for (Cell &cell : row) cell = kBlankCell;
    // Zeroed shown cells never equal a blank wanted cell, whose attribute byte is 0x07, so the
    // first flush sends all 2000 cells.
    std::memset(s.shown, 0, sizeof s.shown);
    s.wanted_touched = true;
    s.repaint_all = false;
    s.show_pending = false;
}

void put_text(State &s, int column, int row, const char *text, uint8_t attribute) {
    for (; *text && column < kScreenColumns; ++text, ++column)
        put_cell(s, column, row, static_cast<uint8_t>(*text), attribute);
}

int flush_screen(State &s) {
    if (!s.wanted_touched && !s.repaint_all) return 0;
    int sent = 0;
    for (int row = 0; row < kScreenRows; ++row) {
        // A whole-row compare skips unchanged rows before any per-cell work.
        if (!s.repaint_all && std::memcmp(s.wanted[row], s.shown[row], sizeof s.wanted[row]) == 0)
            continue;
        for (int column = 0; column < kScreenColumns; ++column) {
            const Cell cell = s.wanted[row][column];
            if (!s.repaint_all && cell == s.shown[row][column]) continue;
            s.shown[row][column] = cell;
            terminal_put(column, row, static_cast<uint8_t>(cell & 0xFF),
                         static_cast<uint8_t>(cell >> 8 & 0xFF), (cell & kMachineColours) != 0);
            ++sent;
        }
    }
    s.wanted_touched = false;
    s.repaint_all = false;
    // Set only when something was sent, so show_screen makes no terminal call after an empty
    // flush.
    if (sent > 0) s.show_pending = true;
    return sent;
}

void show_screen(State &s) {
    if (!s.show_pending) return;
    terminal_show();
    s.show_pending = false;
}

}  // namespace quillon
