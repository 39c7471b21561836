/*
 * Translates between code page 437 bytes and Unicode characters. cp437_to_unicode picks by range:
 * symbols for the control codes, ASCII as it stands, a house for $7F, and a table for $80-$FF.
 * unicode_to_cp437 reverses only the printable part by searching the same table.
 */
#include "platform/terminal_cp437.h"

namespace {

// $80-$FF, the upper half of the PC character set.
constexpr char32_t upper_half[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',      U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä',
    U'Å', U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û',      U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥',
    U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',      U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼',
    U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤',      U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗',
    U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',      U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩',
    U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',      U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘',
    U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'α', U'ß',      U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ',
    U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', U'≡',      U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// $00-$1F: the PC shows symbols for the control codes.
constexpr char32_t control_symbols[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) {
    // For example, byte $03 gives control_symbols[3], the heart.
    if (byte < 0x20) return control_symbols[byte];
    if (byte < 0x7F) return byte;
    if (byte == 0x7F) return U'⌂';
    // For example, $DB gives upper_half[0x5B], the full block.
    return upper_half[byte - 0x80];
}

int unicode_to_cp437(char32_t character) {
    // The control symbols are not mapped back, so ☺ gives -1 rather than $01.
    if (character >= 0x20 && character < 0x7F) return static_cast<int>(character);
    if (character == U'⌂') return 0x7F;
    // This is a linear search, and the first match wins.
    for (int i = 0; i < 128; ++i)
        if (upper_half[i] == character) return 0x80 + i;
    // Look-alikes a keyboard is more likely to send than the PC's own.
    if (character == U'β') return 0xE1;
    if (character == U'μ') return 0xE6;
    // -1 means no byte shows this character.
    return -1;
}
