// Character classes and the font's telling glyphs.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "consoles/common/character_class.h"
#include "consoles/common/font.h"

using namespace console;

namespace {

// One table row: the stored byte, whether the alternate character set is on, and the character and
// inverse flag the classifier must give.
struct ClassCase {
    int byte;
    bool alternate;
    int ascii;
    bool inverse;
};

TEST(CharacterClasses, Table) {
    // The expected rows say that bytes $00-$7F are inverse and $80-$FF are not. Each half maps
    // $00-$1F to $40-$5F ($01 and $81 both give $41). With the primary set, $60-$7F folds down to
    // $20-$3F ($61 gives $21), while the alternate set keeps $60-$7F as itself. $E1 gives $61 in
    // either set.
    for (const ClassCase &c :
         std::vector<ClassCase>{{0x00, false, 0x40, true},
                                {0x01, false, 0x41, true},
                                {0x1F, false, 0x5F, true},
                                {0x20, false, 0x20, true},
                                {0x3F, false, 0x3F, true},
                                {0x40, false, 0x40, true},
                                {0x41, false, 0x41, true},
                                {0x5F, false, 0x5F, true},
                                {0x60, false, 0x20, true},
                                {0x61, false, 0x21, true},
                                {0x7F, false, 0x3F, true},
                                {0x60, true, 0x60, true},
                                {0x61, true, 0x61, true},
                                {0x7F, true, 0x7F, true},
                                {0x80, false, 0x40, false},
                                {0x81, false, 0x41, false},
                                {0x9F, false, 0x5F, false},
                                {0xA0, false, 0x20, false},
                                {0xC1, false, 0x41, false},
                                {0xE1, false, 0x61, false},
                                {0xFF, false, 0x7F, false},
                                // The alternate set changes only the $60-$7F class.
                                {0x01, true, 0x41, true},
                                {0x41, true, 0x41, true},
                                {0x81, true, 0x41, false},
                                {0xE1, true, 0x61, false}}) {
        // The hex byte and the set go into the failure message, so a failing row can be found in
        // the table.
        const CharacterCell cell = classify_text_byte(static_cast<uint8_t>(c.byte), c.alternate);
        EXPECT_EQ(cell.ascii, c.ascii) << std::hex << c.byte << " alternate " << c.alternate;
        EXPECT_EQ(cell.inverse, c.inverse) << std::hex << c.byte;
    }
}

// Checks all 256 bytes in both sets, not just the sampled rows. The inverse flag depends only on
// bit 7, even where the alternate set changes the character.
TEST(CharacterClasses, EveryByteGivesAPrintableCharacter) {
    for (int b = 0; b < 256; ++b)
        for (bool alt : {false, true}) {
            const CharacterCell cell = classify_text_byte(static_cast<uint8_t>(b), alt);
            EXPECT_GE(cell.ascii, 0x20);
            EXPECT_LE(cell.ascii, 0x7F);
            EXPECT_EQ(cell.inverse, b < 0x80);
        }
}

using Rows = std::array<uint8_t, 8>;

// Copies the glyph's eight row bytes into an array so whole glyphs can be compared with == and
// printed by gtest.
Rows rows_of(char c) {
    Rows r{};
    const uint8_t *g = glyph_rows(static_cast<uint8_t>(c));
    for (int i = 0; i < 8; ++i) r[i] = g[i];
    return r;
}

// Each glyph pins one rule. The space is empty. The underline fills all seven bits of row 7. The
// bar uses bit 3, the middle of bits 1-5, on every row. $7F alternates $2A and $14 in rows 1-5, a
// checker pattern.
TEST(Font, TellingGlyphs) {
    EXPECT_EQ(rows_of(' '), (Rows{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rows_of('A'), (Rows{0x08, 0x14, 0x22, 0x22, 0x3E, 0x22, 0x22, 0x00}));
    EXPECT_EQ(rows_of('_'), (Rows{0, 0, 0, 0, 0, 0, 0, 0x7F}));
    EXPECT_EQ(rows_of('|'), (Rows{0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}));
    EXPECT_EQ(rows_of('\x7F'), (Rows{0x00, 0x2A, 0x14, 0x2A, 0x14, 0x2A, 0x00, 0x00}));
}

TEST(Font, ShapesStayInTheirColumnsAndRows) {
    for (int c = 0x20; c <= 0x7F; ++c) {
        const Rows r = rows_of(static_cast<char>(c));
        const bool descends =
            c == 'g' || c == 'j' || c == 'p' || c == 'q' || c == 'y' || c == '_' || c == '|';
        // A row byte uses bits 0-6 at most, since glyph_at draws seven pixels per row.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(r[i] & 0x80, 0) << "bit 7 is never drawn: " << char(c);
        if (c != '_') {  // the underline is the one glyph as wide as the cell
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(r[i] & 0x41, 0) << "columns 1-5 only: '" << char(c) << "' row " << i;
        }
        // Row 7 holds ink exactly for the descenders g, j, p, q and y, for the underline and for
        // the bar. Every other glyph leaves it blank as the gap between rows.
        EXPECT_EQ(r[7] != 0, descends) << "row 7: '" << char(c) << "'";
        if (c != ' ') {
            EXPECT_NE(r[0] | r[1] | r[2] | r[3] | r[4] | r[5] | r[6] | r[7], 0) << char(c);
        }
    }
}

// Compares each of the 96 glyphs from $20 to $7F with every later one: 96 × 95 / 2 = 4560 pairs.
TEST(Font, GlyphsAreDistinct) {
    for (int a = 0x20; a <= 0x7F; ++a)
        for (int b = a + 1; b <= 0x7F; ++b)
            EXPECT_NE(rows_of(static_cast<char>(a)), rows_of(static_cast<char>(b)))
                << char(a) << " and " << char(b);
}

}  // namespace
