// Where a template's controls go: dialog units to pixels for the window, to
// character cells for the terminal.
#pragma once

#include "platform/dialog.h"

struct DialogRect {
    int x, y, width, height;
    bool operator==(const DialogRect &) const = default;
};

// A horizontal dialog unit is a quarter of the font's average character
// width, a vertical one an eighth of its height.
DialogRect dialog_units_to_pixels(DialogRect units, double average_char_width, double char_height);

// How many dialog units one terminal cell spans: 4 across, 8 down, more when
// the dialog would not fit the screen otherwise.
struct CellScale {
    double units_per_column;
    double units_per_row;
};
// `columns` and `rows` are what the dialog's inside may use (the screen less
// the frame).
CellScale cell_scale_for(const DialogTemplate *tmpl, int columns, int rows);

// The dialog's inside in cells.
DialogRect dialog_size_in_cells(const DialogTemplate *tmpl, CellScale scale);

// A control in cells, relative to the dialog's inside. Controls lower than two
// text rows take one row, the row their middle falls in, so that a label, an
// edit box and a button laid side by side in units share a row.
DialogRect control_in_cells(const DialogControl &control, CellScale scale);
