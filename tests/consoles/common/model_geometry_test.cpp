// Screen geometry and the displayed-page rule.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "consoles/common/display_pages.h"
#include "consoles/common/screen_geometry.h"

using namespace console;

namespace {

struct TextPlace {
    int offset, row, column;
};

TEST(TextGeometry, KnownOffsets) {
    // Each $80-byte block holds three 40-byte rows, r, r + 8 and r + 16. So $028 is row 8, $080 is
    // row 1, and $250 ($200 + $50) is row 4 + 16 = 20. $3D0 is row 7 + 16 = 23, and $3F7 adds 39
    // columns.
    for (const TextPlace &p : std::vector<TextPlace>{{0x000, 0, 0},
                                                     {0x027, 0, 39},
                                                     {0x028, 8, 0},
                                                     {0x050, 16, 0},
                                                     {0x080, 1, 0},
                                                     {0x3D0, 23, 0},
                                                     {0x3F7, 23, 39},
                                                     {0x250, 20, 0},
                                                     {0x380, 7, 0}}) {
        EXPECT_EQ(text_row(p.offset), p.row) << std::hex << p.offset;
        EXPECT_EQ(text_column(p.offset), p.column) << std::hex << p.offset;
        EXPECT_FALSE(is_screen_hole(p.offset));
        // The inverse mapping must give back the same offset, so the two directions cannot drift
        // apart.
        EXPECT_EQ(text_offset(p.row, p.column), p.offset);
    }
}

// Each $80 block uses 3 × 40 = 120 bytes and leaves 8 unused, at $78-$7F. Eight blocks give 64
// holes, and text_row puts them all in rows 24-31.
TEST(TextGeometry, HolesAreRowsTwentyFourAndUp) {
    int holes = 0;
    for (int o = 0; o < text_page_size; ++o) {
        if (!is_screen_hole(o)) continue;
        ++holes;
        EXPECT_GE(text_row(o), 24) << std::hex << o;
        EXPECT_LE(text_row(o), 31);
    }
    EXPECT_EQ(holes, 64);
    EXPECT_TRUE(is_screen_hole(0x78));
    EXPECT_TRUE(is_screen_hole(0x3FF));
}

// 1024 offsets minus 64 holes leave 960 = 24 × 40 distinct cells, and the last is row 23, column
// 39.
TEST(TextGeometry, EveryVisibleCellHasExactlyOneOffset) {
    std::set<int> cells;
    for (int o = 0; o < text_page_size; ++o)
        if (!is_screen_hole(o)) cells.insert(text_row(o) * 40 + text_column(o));
    EXPECT_EQ(cells.size(), 24u * 40u);
    EXPECT_EQ(*cells.rbegin(), 23 * 40 + 39);
}

TEST(HiresGeometry, LinesSitUnderTheirTextRow) {
    std::set<int> bytes;
    for (int h = 0; h < hires_page_size; ++h) {
        if (is_screen_hole(h)) continue;
        const int line = hires_line(h);
        ASSERT_LT(line, hires_lines) << std::hex << h;
        // Line 8r+k lies under text row r, at the row's text offset plus $400*k.
        EXPECT_EQ(line / 8, text_row(h & 0x3FF));
        EXPECT_EQ(line % 8, h / hires_stride);
        EXPECT_EQ(hires_column(h), text_column(h & 0x3FF));
        EXPECT_EQ(hires_offset(line, hires_column(h)), h);
        bytes.insert(line * 40 + hires_column(h));
    }
    // The hole test on the masked text offset leaves 192 × 40 distinct bytes across the 8 KB page.
    EXPECT_EQ(bytes.size(), 192u * 40u);
    EXPECT_EQ(hires_line(0x0000), 0);
    EXPECT_EQ(hires_line(0x0400), 1);
    EXPECT_EQ(hires_line(0x0080), 8);
    EXPECT_EQ(hires_line(0x0028), 64);
    EXPECT_EQ(hires_line(0x1FD0), 191);
}

// Whether the machine is a IIe, 80STORE, PAGE2, and the page index expected: 0 for page 1, 1 for
// page 2.
struct PageCase {
    bool iie, store80, page2;
    int shown;
};

// Page 2 is shown only with PAGE2 on, and a IIe with 80STORE on shows page 1 regardless. A II Plus
// ignores the store80 argument.
TEST(DisplayedPage, Page2UnlessIieStore80) {
    for (const PageCase &c :
         std::vector<PageCase>{{false, false, false, 0},
                               {false, false, true, 1},
                               {false, true, true, 1},  // II Plus has no 80STORE
                               {true, false, true, 1},
                               {true, true, true, 0},
                               {true, true, false, 0}}) {
        DisplaySwitches s{};
        s.page2 = c.page2;
        EXPECT_EQ(shown_page(s, c.iie, c.store80), c.shown)
            << "iie " << c.iie << " store80 " << c.store80 << " page2 " << c.page2;
    }
}

// A distinct marker at offset 5 of each page shows which base each pointer got. Main text is at
// $0400 and $0800, auxiliary text at $10400 and $10800, and hi-res at $2000 and $4000.
TEST(DisplayedPage, PagesPointIntoTheImage) {
    std::vector<uint8_t> memory(TESSARY_MEMORY_SIZE);
    memory[0x0400 + 5] = 1;
    memory[0x0800 + 5] = 2;
    memory[0x10400 + 5] = 3;
    memory[0x10800 + 5] = 4;
    memory[0x2000 + 5] = 5;
    memory[0x4000 + 5] = 6;
    DisplayPages p{};
    compute_display_pages(p, memory.data());
    EXPECT_EQ(shown_text_main(p, 0, 5), 1);
    EXPECT_EQ(shown_text_main(p, 1, 5), 2);
    EXPECT_EQ(shown_text_aux(p, 0, 5), 3);
    EXPECT_EQ(shown_text_aux(p, 1, 5), 4);
    EXPECT_EQ(shown_hires(p, 0, 5), 5);
    EXPECT_EQ(shown_hires(p, 1, 5), 6);
}

}  // namespace
