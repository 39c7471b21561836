/*
 * Turns the machine's memory and display switches into canvas pixels, one scan line at a time.
 * lay_out_line picks the text, low-resolution, hi-res or double hi-res routine for the line, and
 * that routine fills a LineDots record with colour numbers and lit flags. draw_picture then maps
 * each half-dot through machine_palette or the phosphor colour and writes it to two canvas rows. A
 * flashing flag travels back from character_dots through every text line, so the caller learns
 * whether a later flash phase needs a new drawing.
 */
#include "consoles/prism/picture.h"

#include "consoles/common/character_class.h"
#include "consoles/common/display_pages.h"
#include "consoles/common/font.h"
#include "consoles/common/screen_geometry.h"
#include "tessary/plugin.h"

namespace prism {

const uint32_t machine_palette[16] = {
    0x000000, 0xDD0033, 0x000099, 0xDD22DD, 0x007722, 0x555555, 0x2222FF, 0x66AAFF,
    0x885500, 0xFF6600, 0xAAAAAA, 0xFF9988, 0x11DD00, 0xFFFF00, 0x44FF99, 0xFFFFFF,
};

namespace {

// Colour numbers, used as indexes into machine_palette.
constexpr uint8_t black = 0, white = 15;
constexpr uint8_t purple = 3, green = 12, blue = 6, orange = 9;

int shown_page(const PictureInputs &in) {
    return console::shown_page(in.switches, in.iie, in.store80 != 0);
}

uint8_t main_byte(const PictureInputs &in, int address) { return in.memory[address]; }
uint8_t aux_byte(const PictureInputs &in, int address) {
    // Auxiliary memory lies TESSARY_AUX_OFFSET bytes above main memory in the same image, so one
    // pointer serves both.
    return in.memory[TESSARY_AUX_OFFSET + address];
}

// Characters $40-$7F of the primary set flash; the alternate set has none.
bool flashes(uint8_t b, bool alternate) { return !alternate && b >= 0x40 && b < 0x80; }

// The seven dots of glyph row `i` of text byte b, lit bits set.
uint8_t character_dots(const PictureInputs &in, uint8_t b, int i, bool &flashing) {
    // Only a IIe with ALTCHARSET on uses the alternate set, so a II Plus always flashes $40-$7F.
    const bool alternate = in.iie && in.altcharset;
    const console::CharacterCell cell = console::classify_text_byte(b, alternate);
    bool inverse = cell.inverse;
    if (flashes(b, alternate)) {
        flashing = true;
        // flash_inverted forces a flashing character to normal; the other half of the cycle keeps
        // whatever inverse classify_text_byte gave it.
        if (in.flash_inverted) inverse = false;
    }
    const uint8_t g = console::glyph_rows(cell.ascii)[i];
    // Inverse flips all seven glyph bits, and the mask keeps only seven dots: a glyph row $1C
    // shown inverse becomes $63.
    return static_cast<uint8_t>(inverse ? g ^ 0x7F : g) & 0x7F;
}

void set_half_dot(LineDots &d, int p, bool lit, uint8_t colour) {
    d.lit[p] = lit;
    d.colour[p] = colour;
}

void text_line(const PictureInputs &in, int line, LineDots &d, bool eighty, bool &flashing) {
    const int row = line / 8, i = line % 8;
    // Page 0 text starts at $400 and page 1 at $800.
    const int base = 0x400 * (1 + shown_page(in)) + console::text_offset(row, 0);
    for (int c = 0; c < console::text_columns; ++c) {
        if (eighty) {
            // In 80 columns each column holds two characters, the auxiliary one on the left, at
            // one half-dot per dot; in 40 columns each dot spans two half-dots (k / 2).
            const uint8_t left = character_dots(in, aux_byte(in, base + c), i, flashing);
            const uint8_t right = character_dots(in, main_byte(in, base + c), i, flashing);
            for (int k = 0; k < 7; ++k) {
                set_half_dot(d, 14 * c + k, (left >> k) & 1, (left >> k) & 1 ? white : black);
                set_half_dot(d, 14 * c + 7 + k, (right >> k) & 1, (right >> k) & 1 ? white : black);
            }
        } else {
            const uint8_t dots = character_dots(in, main_byte(in, base + c), i, flashing);
            for (int k = 0; k < 14; ++k) {
                const bool lit = (dots >> (k / 2)) & 1;
                set_half_dot(d, 14 * c + k, lit, lit ? white : black);
            }
        }
    }
}

// Seven half-dots of low-resolution colour n from half-dot p on.
void lores_run(LineDots &d, int p, int count, uint8_t n) {
    // Half-dot k lies at colour phase k & 3 and is lit when n has that bit, so n = 5 lights phases
    // 0 and 2; the phase comes from the absolute position, not from p.
    for (int k = p; k < p + count; ++k) set_half_dot(d, k, (n >> (k & 3)) & 1, n);
}

// Rotates the four-bit colour one place right: 1 becomes 8, 8 becomes 4, 3 becomes 9.
uint8_t rotate_right(uint8_t n) { return static_cast<uint8_t>(((n >> 1) | (n << 3)) & 0x0F); }

void lores_line(const PictureInputs &in, int line, LineDots &d, bool doubled) {
    const int row = line / 8;
    const bool bottom = (line % 8) >= 4;
    const int base = 0x400 * (1 + shown_page(in)) + console::text_offset(row, 0);
    for (int c = 0; c < console::text_columns; ++c) {
        const uint8_t m = main_byte(in, base + c);
        const uint8_t nm = bottom ? m >> 4 : m & 0x0F;
        if (doubled) {
            const uint8_t x = aux_byte(in, base + c);
            // Double low resolution: the rotated auxiliary nibble fills the column's left seven
            // half-dots and the main nibble the right seven.
            lores_run(d, 14 * c, 7, rotate_right(bottom ? x >> 4 : x & 0x0F));
            lores_run(d, 14 * c + 7, 7, nm);
        } else {
            lores_run(d, 14 * c, 14, nm);
        }
    }
}

// Odd dot columns give green or orange and even ones purple or blue; a set group bit picks the
// second of each pair.
uint8_t hue(int dot, bool shifted) {
    if (dot & 1) return shifted ? orange : green;
    return shifted ? blue : purple;
}

void hires_line(const PictureInputs &in, int line, LineDots &d) {
    const int base = 0x2000 * (1 + shown_page(in)) + console::hires_offset(line, 0);
    // One dark dot at each end lets the neighbour tests below read on[i - 1] and on[i + 1] at the
    // line's edges without a bounds check.
    bool on[282] = {};     // dots 0-279 at 1-280, dark edges around
    bool group[282] = {};  // bit 7 of the dot's byte
    for (int c = 0; c < console::text_columns; ++c) {
        const uint8_t b = main_byte(in, base + c);
        for (int k = 0; k < 7; ++k) {
            on[1 + 7 * c + k] = (b >> k) & 1;
            group[1 + 7 * c + k] = b & 0x80;
        }
    }
    for (int c = 0; c < console::text_columns; ++c) {
        // A byte's seven dots share one group bit, so its first dot tells the whole byte.
        const bool shifted = group[1 + 7 * c];
        int p = 14 * c;
        if (shifted) {
            // The delayed byte starts with what the line showed just before.
            const uint8_t before_colour = c ? d.colour[p - 1] : black;
            const uint8_t before_lit = c ? d.lit[p - 1] : 0;
            set_half_dot(d, p, before_lit, before_colour);
            // A shifted byte ends one half-dot later: the last column's spill lands in the extra
            // slot at index 560, and any other column's is overwritten by the next column.
            ++p;
        }
        for (int k = 0; k < 7; ++k, p += 2) {
            const int x = 7 * c + k, i = x + 1;
            uint8_t colour = black;
            // Example: a lone dot 0 with bit 7 clear is purple; dots 0 and 1 both lit are white; a
            // dark dot 1 between lit dots 0 and 2 takes dot 0's hue, purple.
            if (on[i])
                colour = (on[i - 1] || on[i + 1]) ? white : hue(x, group[i]);
            else if (on[i - 1] && on[i + 1])
                colour = hue(x - 1, group[i - 1]);
            // Each dot covers two half-dots, 14 per byte.
            set_half_dot(d, p, on[i], colour);
            set_half_dot(d, p + 1, on[i], colour);
        }
    }
}

void double_hires_line(const PictureInputs &in, int line, LineDots &d) {
    const int base = 0x2000 * (1 + shown_page(in)) + console::hires_offset(line, 0);
    for (int c = 0; c < console::text_columns; ++c) {
        const uint8_t x = aux_byte(in, base + c), m = main_byte(in, base + c);
        for (int k = 0; k < 7; ++k) {
            // Auxiliary bits fill the first seven half-dots of each column and main bits the next
            // seven, bit 0 first.
            d.lit[14 * c + k] = (x >> k) & 1;
            d.lit[14 * c + 7 + k] = (m >> k) & 1;
        }
    }
    // The last half-dot of a group carries colour bit 0, the first bit 3: a
    // repeating aux $08, main $11, aux $22, main $44 is magenta (1), the same
    // bytes begun one step later ($11 $22 $44 $08) brown (8).
    for (int g = 0; g < half_dots / 4; ++g) {
        // The 560 half-dots make 140 groups of four; a column holds 14 half-dots, so a group can
        // straddle an auxiliary and a main byte.
        const uint8_t *b = d.lit + 4 * g;
        const uint8_t n = static_cast<uint8_t>(b[3] | b[2] << 1 | b[1] << 2 | b[0] << 3);
        for (int k = 0; k < 4; ++k) d.colour[4 * g + k] = n;
    }
}

// The lit colour of a monochrome monitor; white and any other value give 0xFFFFFF.
uint32_t phosphor(Monitor m) {
    switch (m) {
    case Monitor::green: return 0x33FF66;
    case Monitor::amber: return 0xFFB000;
    default: return 0xFFFFFF;
    }
}

// Per channel, a + 2b + c over four: a lone 0xFF between two zeros gives 0x7F.
uint32_t blend(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t v =
            (((a >> shift) & 0xFF) + 2 * ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF)) / 4;
        out |= v << shift;
    }
    return out;
}

// About three quarters of each channel: 0xFF becomes 0x3F * 3 = 0xBD. Masking after the shift
// stops bits sliding into the next channel, and 0x3F * 3 never carries.
uint32_t dim(uint32_t c) { return (c >> 2 & 0x3F3F3F) * 3; }

}  // namespace

bool lay_out_line(const PictureInputs &in, int line, LineDots &d) {
    // Index 560 is cleared first because a shifted hi-res byte in the last column writes one
    // half-dot past the line.
    d.colour[half_dots] = black;
    d.lit[half_dots] = 0;
    const int row = line / 8;
    const bool eighty = in.iie && in.col80;
    bool flashing = false;
    // Text wins for any row console::shows_text accepts; double hi-res needs hi-res, a IIe in 80
    // columns and double hi-res on, and the same 80-column and double hi-res pair turns low
    // resolution into its doubled form.
    if (console::shows_text(in.switches, row))
        text_line(in, line, d, eighty, flashing);
    else if (in.switches.hires && eighty && in.dhires)
        double_hires_line(in, line, d);
    else if (in.switches.hires)
        hires_line(in, line, d);
    else
        lores_line(in, line, d, eighty && in.dhires);
    return flashing;
}

bool draw_picture(const PictureInputs &in, uint32_t *canvas) {
    bool flashing = false;
    LineDots d;
    uint32_t row_pixels[half_dots];
    const uint32_t lit_colour = phosphor(in.monitor);
    for (int line = 0; line < console::hires_lines; ++line) {
        flashing |= lay_out_line(in, line, d);
        for (int p = 0; p < half_dots; ++p)
            row_pixels[p] = in.monitor == Monitor::colour ? machine_palette[d.colour[p]]
                                                          : (d.lit[p] ? lit_colour : 0);
        uint32_t *top = canvas + (picture_top + 2 * line) * canvas_width + picture_left;
        uint32_t *bottom = top + canvas_width;
        for (int p = 0; p < half_dots; ++p) {
            uint32_t c = row_pixels[p];
            if (in.soft)
                c = blend(row_pixels[p ? p - 1 : p], c, row_pixels[p + 1 < half_dots ? p + 1 : p]);
            top[p] = c;
            // Soft mode dims the second row of each pair while the first keeps the blend.
            bottom[p] = in.soft ? dim(c) : c;
        }
    }
    return flashing;
}

}  // namespace prism
