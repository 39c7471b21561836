// Code page 437, the character set of the text console, and Unicode.
//
// The console keeps its cells as code page 437 bytes (attribute and
// character, like the PC text screen); the terminal shows Unicode. Every
// byte has its glyph: $01-$1F the PC's symbols, $7F the house, $B0-$DF the
// shades and box drawing, $DB the full block, $FF a no-break space.
#pragma once

#include <cstdint>

// The character shown for a code page 437 byte. $00 shows as a space.
char32_t cp437_to_unicode(uint8_t byte);

// The code page 437 byte of a typed character, or -1 when it has none.
// Only characters from $20 up are looked for: the control bytes arrive as
// control keys, never as the PC's symbols.
int unicode_to_cp437(char32_t character);
