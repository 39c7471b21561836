/*
 * Maps a DialogTemplate's dialog-unit geometry either to pixels, from a font's character size, or
 * to character cells. For cells, cell_scale_for chooses how many dialog units one cell spans. It
 * starts from 4 units across and 8 down, and widens that so the whole template fits the given
 * columns and rows. dialog_size_in_cells and control_in_cells then divide by that scale, and each
 * result is at least one cell.
 */
#include "platform/dialog_layout.h"

#include <algorithm>
#include <cmath>

static int round_to_int(double v) { return static_cast<int>(std::lround(v)); }

DialogRect dialog_units_to_pixels(DialogRect u, double average_char_width, double char_height) {
    // One dialog unit is a quarter of the average character width and an eighth of the character
    // height. For example, 8-pixel-wide characters give 2 pixels per unit.
    double h = average_char_width / 4.0, v = char_height / 8.0;
    int x = round_to_int(u.x * h), y = round_to_int(u.y * v);
    // Edges are rounded, not sizes, so that neighbours never overlap.
    return {x, y, round_to_int((u.x + u.width) * h) - x, round_to_int((u.y + u.height) * v) - y};
}

CellScale cell_scale_for(const DialogTemplate *tmpl, int columns, int rows) {
    CellScale scale{4.0, 8.0};
    // The scale only grows. A template 320 units wide on 40 columns needs more than 160, so it
    // becomes 8 units per column.
    if (columns > 0 && tmpl->width > columns * scale.units_per_column)
        scale.units_per_column = static_cast<double>(tmpl->width) / columns;
    if (rows > 0 && tmpl->height > rows * scale.units_per_row)
        scale.units_per_row = static_cast<double>(tmpl->height) / rows;
    return scale;
}

DialogRect dialog_size_in_cells(const DialogTemplate *tmpl, CellScale scale) {
    return {0, 0, std::max(1, round_to_int(tmpl->width / scale.units_per_column)),
            std::max(1, round_to_int(tmpl->height / scale.units_per_row))};
}

DialogRect control_in_cells(const DialogControl &c, CellScale scale) {
    int x = round_to_int(c.x / scale.units_per_column);
    int right = round_to_int((c.x + c.width) / scale.units_per_column);
    DialogRect cells{x, 0, std::max(1, right - x), 1};
    // A control under two rows tall takes the single row holding its vertical centre. At 8 units
    // per row, y 10 and height 12 give centre 16, so row 2.
    if (c.height < 2 * scale.units_per_row) {
        cells.y = static_cast<int>(std::floor((c.y + c.height / 2.0) / scale.units_per_row));
    } else {
        cells.y = round_to_int(c.y / scale.units_per_row);
        cells.height = std::max(1, round_to_int(c.height / scale.units_per_row));
    }
    return cells;
}
