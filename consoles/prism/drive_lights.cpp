/*
 * Polls the host's drive status service for both drives of every slot, keeps the last answers in
 * the state's lights table, and repaints the strip of lights below the picture into the canvas
 * only when some answer differs. Text and lights are drawn straight into the canvas pixels, one
 * pixel per font dot, with unlit dots written black so a repaint overwrites the old strip.
 */
#include "consoles/prism/drive_lights.h"

#include <cstdio>
#include <cstring>

#include "consoles/common/font.h"

namespace prism {
namespace {

constexpr int strip_top = picture_top + 384 + 12;
constexpr int strip_height = 20;
constexpr uint32_t label_colour = 0xA0A0A0;
constexpr uint32_t empty_colour = 0x282828;
constexpr uint32_t idle_colour = 0x606060;
constexpr uint32_t reading_colour = 0x30E040;
constexpr uint32_t writing_colour = 0xFF3020;

// Clipped only at the canvas's right and bottom edges.
void fill(uint32_t *canvas, int x, int y, int w, int h, uint32_t colour) {
    for (int j = y; j < y + h && j < canvas_height; ++j)
        for (int i = x; i < x + w && i < canvas_width; ++i) canvas[j * canvas_width + i] = colour;
}

// Compares every field, including the status of drives that are not known, so a change in what the
// host reports for an unknown drive still counts as a change.
bool same_status(const DriveLight &a, const DriveLight &b) {
    return a.known == b.known && a.status.present == b.status.present &&
           a.status.active == b.status.active && a.status.writing == b.status.writing &&
           a.status.position == b.status.position;
}

void draw_strip(PrismState &s) {
    // Blanks the whole band first, since a slot that stops reporting must vanish and the remaining
    // slots move left.
    fill(s.canvas, 0, strip_top - 2, canvas_width, strip_height, 0);
    int x = picture_left;
    // Slots run from 1 to drive_slots - 1, and a slot with neither drive known takes no room at
    // all.
    for (int slot = 1; slot < drive_slots; ++slot) {
        const DriveLight *d = s.lights[slot];
        if (!d[0].known && !d[1].known) continue;
        char label[4];
        std::snprintf(label, sizeof label, "S%d", slot);
        draw_canvas_text(s.canvas, x, strip_top, label, label_colour);
        // Layout: 20 pixels for the label, then per drive a 12-pixel light with a 4-pixel gap,
        // five 7-pixel digits and 8 spare pixels (16 + 35 + 8 = 59), then 12 more pixels between
        // slots.
        x += 20;
        for (int drive = 0; drive < 2; ++drive) {
            if (!d[drive].known) continue;
            const TessaryDriveStatus &st = d[drive].status;
            // Absence wins over activity, and writing wins over reading.
            const uint32_t light = !st.present  ? empty_colour
                                   : !st.active ? idle_colour
                                   : st.writing ? writing_colour
                                                : reading_colour;
            fill(s.canvas, x, strip_top + 1, 12, 6, light);
            char where[8] = "";
            if (st.present && st.position >= 0)
                std::snprintf(where, sizeof where, "%d", static_cast<int>(st.position % 100000));
            draw_canvas_text(s.canvas, x + 16, strip_top, where, label_colour);
            x += 16 + 7 * 5 + 8;
        }
        x += 12;
    }
}

}  // namespace

void draw_canvas_text(uint32_t *canvas, int x, int y, const char *text, uint32_t colour) {
    // Characters sit 7 pixels apart; bit k of a glyph row is the k-th pixel from the left.
    for (; *text; ++text, x += 7) {
        const uint8_t *rows = console::glyph_rows(static_cast<uint8_t>(*text));
        for (int i = 0; i < console::glyph_height; ++i)
            for (int k = 0; k < console::glyph_width; ++k)
                if (x + k < canvas_width && y + i < canvas_height)
                    canvas[(y + i) * canvas_width + x + k] = (rows[i] >> k) & 1 ? colour : 0;
    }
}

bool update_drive_lights(PrismState &s) {
    if (!s.services || !s.services->drive_status) return false;
    bool changed = false;
    for (int slot = 1; slot < drive_slots; ++slot)
        for (int drive = 0; drive < 2; ++drive) {
            DriveLight now{};
            // The host numbers drives from 1, the lights table from 0; a drive counts as known
            // only when the query returns 0.
            now.known = s.services->drive_status(slot, drive + 1, &now.status) == 0;
            if (!same_status(now, s.lights[slot][drive])) {
                s.lights[slot][drive] = now;
                changed = true;
            }
        }
    if (changed) draw_strip(s);
    return changed;
}

}  // namespace prism
