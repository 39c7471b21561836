/*
 * How a text byte is shown: one of the 96 printable ASCII characters $20-$7F,
 * normal or inverse.
 *
 *   $00-$1F inverse, b+$40 (capitals and @[\]^_)
 *   $20-$3F inverse, b
 *   $40-$5F inverse, b (flashing on the machine; steady inverse here)
 *   $60-$7F inverse, b with the IIe alternate character set, else b-$40
 *   $80-$9F normal,  b-$40
 *   $A0-$FF normal,  b-$80
 *
 * How a console uses it: classify_text_byte(b, alternate) where `alternate`
 * is true only in IIe mode with ALTCHARSET on (as the console sees it), then
 * draw glyph_rows(cell.ascii) from font.h, inverted when cell.inverse.
 */
#pragma once

#include <cstdint>

namespace console {

struct CharacterCell {
    uint8_t ascii;  // $20-$7F
    bool inverse;
};

constexpr CharacterCell classify_text_byte(uint8_t b, bool alternate_charset) {
    if (b < 0x20) return {static_cast<uint8_t>(b + 0x40), true};
    if (b < 0x60) return {b, true};
    if (b < 0x80) return {static_cast<uint8_t>(alternate_charset ? b : b - 0x40), true};
    if (b < 0xA0) return {static_cast<uint8_t>(b - 0x40), false};
    return {static_cast<uint8_t>(b - 0x80), false};
}

}  // namespace console
