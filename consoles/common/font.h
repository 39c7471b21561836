/*
 * The console font: 96 glyphs for ASCII $20-$7F, eight rows each from the top.
 * In a row byte bit 0 is the leftmost of seven pixels; bit 7 is never drawn.
 * Letters are 5x7 dot-matrix shapes in columns 1-5 with row 7 blank; the
 * descenders (g j p q y), "_" and "|" reach into row 7; DEL is a checkerboard.
 *
 * How a console uses it: glyph_rows(cell.ascii)[i] is glyph row i; a console
 * cell of seven pixels lights pixel k when bit k is set (XOR $7F for inverse).
 */
#pragma once

#include <array>
#include <cstdint>

namespace console {

inline constexpr int font_first_char = 0x20;
inline constexpr int font_glyphs = 96;
inline constexpr int glyph_height = 8;
inline constexpr int glyph_width = 7;

using FontTable = std::array<std::array<uint8_t, glyph_height>, font_glyphs>;
extern const FontTable console_font;

// ascii $20-$7F; anything else is folded into that range rather than read
// outside the table.
inline const uint8_t *glyph_rows(uint8_t ascii) {
    return console_font[static_cast<unsigned>(ascii - font_first_char) % font_glyphs].data();
}

}  // namespace console
