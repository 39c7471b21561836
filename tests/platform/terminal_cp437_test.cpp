// Code page 437 as the terminal shows it, and typed characters back.
#include <gtest/gtest.h>

#include "platform/terminal_cp437.h"

namespace {

// Pairs a code page byte with the character the terminal should draw for it, so both the control
// bytes and the upper half are checked by value.
struct Glyph {
    uint8_t byte;
    char32_t shown;
};

TEST(Cp437, ShowsTheGlyphsTheConsoleDraws) {
    const Glyph glyphs[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x1F, U'▼'}, {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'},
        {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9C, U'£'}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'},
        {0xC4, U'─'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const Glyph &g : glyphs)
        EXPECT_EQ(cp437_to_unicode(g.byte), g.shown) << "byte " << int(g.byte);
}

// Starts at 0x20 because the glyphs of the bytes below it do not come back; the smiley shown for
// 0x01 is expected to give -1 in the next test.
TEST(Cp437, EveryByteFromSpaceUpComesBackFromItsGlyph) {
    for (int byte = 0x20; byte < 0x100; ++byte)
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(byte))), byte) << byte;
}

TEST(Cp437, CharactersOutsideTheCodePageAndControlSymbolsAreNotTyped) {
    // -1 means the character cannot be typed as any code page byte.
    EXPECT_EQ(unicode_to_cp437(U'€'), -1);
    EXPECT_EQ(unicode_to_cp437(U'☺'), -1);
    EXPECT_EQ(unicode_to_cp437(U'\t'), -1);
}

}  // namespace
