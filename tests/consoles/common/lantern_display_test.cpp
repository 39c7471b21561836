// lantern: what the monochrome console draws into its real SDL surface.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consoles/common/font.h"
#include "module_fixture.h"

namespace {

// RGB values compared with what pixel() reads back from the 24-bit surface.
constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t black = 0x000000;

// Top-left screen pixel of a 40-column cell.
int cell_x(int column) { return 40 + 14 * column; }
// Cells are 14 pixels wide and 16 high inside a 560×384 area at (40, 48). Column 39 of row 23
// starts at (586, 416) and ends at (600, 432), where the black borders in
// TextFillsExactlyTheDisplayArea begin.
int cell_y(int row) { return 48 + 16 * row; }

// The cast keeps codes above 0x7F positive when char is signed.
const uint8_t *glyph(char c) { return tessary::console::glyph_rows(static_cast<uint8_t>(c)); }

class Lantern : public ConsoleTest {};

// type is four characters compared without a terminator, while name, pref, vers and copr are read
// through one more pointer. The window title is the module name, and the surface must still be all
// black before anything is drawn.
TEST_F(Lantern, ModuleIdentityAndWindow) {
    EXPECT_EQ(std::string(mod().type, 4), "TTYP");
    EXPECT_STREQ(*mod().name, "SDL Terminal");
    EXPECT_STREQ(*mod().pref, "ttysdl");
    EXPECT_STREQ(*mod().vers, "0.03");
    EXPECT_NE(std::string(*mod().copr), "");
    start(false);
    char *title = nullptr, *icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, "SDL Terminal");
    EXPECT_STREQ(icon, "Test Icon");
    SDL_Surface *s = SDL_GetVideoSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 640);
    EXPECT_EQ(s->h, 480);
    EXPECT_EQ(s->format->BitsPerPixel, 24);
    EXPECT_TRUE(all_pixels(0, 0, 640, 480, black)) << "nothing is drawn at start-up";
}

// The byte stored in a cell, the machine flags in force, the glyph expected on screen and whether
// it is drawn inverse.
struct CharacterCase {
    int byte;
    bool iie, altcharset;
    char shown;
    bool inverse;
};

class LanternCharacters : public Lantern, public ::testing::WithParamInterface<CharacterCase> {};

// Row r of the text page starts at 0x80*(r%8) + 0x28*(r/8), so row 8, column 2 is offset 0x28 + 2
// = 0x2A. An inverse glyph is checked with lit and unlit colours swapped, at scale 2.
TEST_P(LanternCharacters, DrawnByClass) {
    const CharacterCase &c = GetParam();
    start(c.iie);
    machine.altcharset = c.altcharset ? 0x80 : 0x00; // read live when drawing
    in(0x51);
    store(0x0400 + 0x2A, static_cast<uint8_t>(c.byte)); // row 8, column 2
    const uint32_t lit = c.inverse ? black : white, unlit = c.inverse ? white : black;
    EXPECT_TRUE(glyph_at(cell_x(2), cell_y(8), glyph(c.shown), 2, lit, unlit));
}

// Bytes below 0x80 are drawn inverse and bytes from 0x80 up are drawn normal. 0x61 shows '!'
// unless altcharset is set on a IIe, where it shows 'a'. 0xE1 shows 'a', 0xFF shows glyph 0x7F,
// and 0x01 and 0x41 both show 'A'.
INSTANTIATE_TEST_SUITE_P(Classes, LanternCharacters, ::testing::Values(
    CharacterCase{0xC1, false, false, 'A', false},
    CharacterCase{0x01, false, false, 'A', true},
    CharacterCase{0x41, false, false, 'A', true},
    CharacterCase{0x81, false, false, 'A', false},
    CharacterCase{0x61, false, false, '!', true},
    CharacterCase{0x61, false, true, '!', true},  // II Plus has no alternate set
    CharacterCase{0x61, true, false, '!', true},
    CharacterCase{0x61, true, true, 'a', true},
    CharacterCase{0x7F, true, true, '\x7F', true},
    CharacterCase{0xE1, false, false, 'a', false},
    CharacterCase{0xFF, false, false, '\x7F', false},
    CharacterCase{0xDF, false, false, '_', false},
    CharacterCase{0xFC, false, false, '|', false},
    CharacterCase{0x20, false, false, ' ', true},
    CharacterCase{0xA0, false, false, ' ', false}));

// Inverse spaces make every cell solid white, so the white area must match the 560×384 display
// area exactly, with black on all four sides.
TEST_F(Lantern, TextFillsExactlyTheDisplayArea) {
    start(false);
    fill_text_pages(0x20); // inverse spaces: solid white cells
    in(0x51);
    EXPECT_TRUE(all_pixels(40, 48, 560, 384, white));
    EXPECT_TRUE(all_pixels(0, 0, 640, 48, black));
    EXPECT_TRUE(all_pixels(0, 432, 640, 48, black));
    EXPECT_TRUE(all_pixels(0, 48, 40, 384, black));
    EXPECT_TRUE(all_pixels(600, 48, 40, 384, black));
}

// Offsets whose low seven bits are 120 or more (0x78–0x7F of each 128-byte block) belong to no
// cell. They are filled with inverse spaces, and neither the full redraw nor the stores to 0x478
// and 0x7FF may light a pixel.
TEST_F(Lantern, HolesAreNeverDrawn) {
    start(false);
    fill_text_pages(0xA0);
    for (int o = 0; o < 0x400; ++o)
        if ((o & 0x7F) >= 120)
            memory[0x400 + o] = 0x20;
    in(0x51);
    store(0x0478, 0x20);
    store(0x07FF, 0x20);
    EXPECT_TRUE(all_pixels(0, 0, 640, 480, black));
}

// By the row formula, row 23 starts at 0x50 + 0x380 = 0x3D0, and its column 39 is at 0x3D0 + 39 =
// 0x3F7.
TEST_F(Lantern, CornerCells) {
    start(false);
    fill_text_pages(0xA0);
    in(0x51);
    store(0x0400, 0xC1);        // row 0, column 0
    store(0x0400 + 0x3F7, 0xC2); // row 23, column 39
    store(0x0400 + 0x3D0, 0xC3); // row 23, column 0
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('A'), 2, white, black));
    EXPECT_TRUE(glyph_at(cell_x(39), cell_y(23), glyph('B'), 2, white, black));
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(23), glyph('C'), 2, white, black));
}

// Which display-memory writes lantern redraws. Every case starts from black
// text pages (normal spaces), sets the switches, puts `value` at `address`
// and announces it; `drawn` says whether the probe pixel turns white.
struct WriteCase {
    const char *name;
    // Soft-switch offsets read with in(), in order, before the write.
    std::vector<int> switches;
    int address;
    uint8_t value;
    // The screen pixel that must be black before the write and white or black after it, as drawn
    // says.
    int probe_x, probe_y;
    bool drawn;
};

class LanternWrites : public Lantern, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(LanternWrites, RedrawFilter) {
    const WriteCase &c = GetParam();
    start(false);
    fill_text_pages(0xA0);
    for (int s : c.switches)
        in(s);
    // The byte the cell would show if redrawn, in every page it may come from.
    const int cell = c.address & 0x3FF;
    // Text and auxiliary addresses get their value in both main text pages, so that whichever page
    // is shown would have a white cell if redrawn; cell keeps the low ten bits, so 0x10400 maps to
    // cell 0.
    if (c.address < 0x2000 || c.address >= 0x10000) {
        memory[0x0400 + cell] = c.value;
        memory[0x0800 + cell] = c.value;
    }
    // Starting black means a white probe afterwards can come only from the redraw caused by this
    // store.
    ASSERT_EQ(pixel(c.probe_x, c.probe_y), black) << c.name;
    store(c.address, c.value);
    EXPECT_EQ(pixel(c.probe_x, c.probe_y), c.drawn ? white : black) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Filter, LanternWrites, ::testing::Values(
    WriteCase{"text page 1 shown, write page 1", {0x51}, 0x0400, 0x20, 40, 48, true},
    WriteCase{"text page 2 shown, write page 1", {0x51, 0x55}, 0x0400, 0x20, 40, 48, false},
    WriteCase{"text page 2 shown, write page 2", {0x51, 0x55}, 0x0800, 0x20, 40, 48, true},
    WriteCase{"text page 1 shown, write page 2", {0x51}, 0x0800, 0x20, 40, 48, false},
    WriteCase{"auxiliary write redraws the same place", {0x51}, 0x10400, 0x20, 40, 48, true},
    WriteCase{"last text byte", {0x51}, 0x07D0 + 39, 0x20, cell_x(39), cell_y(23), true},
    WriteCase{"below the text page", {0x51}, 0x03FF, 0x20, 40, 48, false},
    WriteCase{"between the pages", {0x51}, 0x0C00, 0x20, 40, 48, false},
    WriteCase{"hi-res page 1 with text on", {0x51}, 0x2000, 0x7F, 40, 48, false},
    WriteCase{"hi-res page 1 shown", {0x50, 0x57}, 0x2000, 0x7F, 40, 48, true},
    WriteCase{"hi-res line 7 of row 0", {0x50, 0x57}, 0x3C00, 0x7F, 40, 48 + 14, true},
    WriteCase{"hi-res page 2 shown, write page 1", {0x50, 0x57, 0x55}, 0x2000, 0x7F, 40, 48, false},
    WriteCase{"hi-res page 2 shown, write page 2", {0x50, 0x57, 0x55}, 0x4000, 0x7F, 40, 48, true},
    WriteCase{"hi-res page 1 shown, write page 2", {0x50, 0x57}, 0x4000, 0x7F, 40, 48, false},
    WriteCase{"mixed: hi-res under text row 20", {0x50, 0x57, 0x53}, 0x2250, 0x7F, 40, 48 + 320, false},
    WriteCase{"mixed: hi-res under text row 19", {0x50, 0x57, 0x53}, 0x3DD0, 0x7F, 40, 48 + 2 * 159, true},
    WriteCase{"low-res graphics ignores hi-res writes", {0x50}, 0x2000, 0x7F, 40, 48, false},
    WriteCase{"hi-res hole", {0x50, 0x57}, 0x2078, 0x7F, 40, 48, false},
    WriteCase{"above the hi-res pages", {0x50, 0x57}, 0x6000, 0x7F, 40, 48, false}),
    [](const auto &info) { return case_name(info.param.name); });

// While page 2 is shown, a write to page 1 is stored but not drawn; switching back with 0x54
// redraws the page and shows it.
TEST_F(Lantern, PageSwitchShowsWhatWasWrittenMeanwhile) {
    start(false);
    fill_text_pages(0xA0);
    in(0x51);
    in(0x55);
    store(0x0400, 0xC1);
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(0), 14, 16, black));
    in(0x54);
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('A'), 2, white, black));
}

// A full redraw repaints every cell whose picture changed, however it changed.
TEST_F(Lantern, FullRedrawFollowsEveryInput) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x0400] = 0x61;
    in(0x51);
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('!'), 2, black, white));
    machine.altcharset = 0x80; // read live: the next full redraw shows it
    // Any access in 0x50–0x5F causes a full redraw, so 0x58 serves only as a redraw trigger here,
    // reading altcharset and memory as they are now.
    in(0x58);
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('a'), 2, black, white));
    memory[0x0400] = 0xC1; // changed behind the console's back
    in(0x58);
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('A'), 2, white, black));

    // One hi-res byte drawn by a write, then taken back without a write.
    in(0x50);
    in(0x57);
    // A hi-res byte 0x7F lights seven dots of two pixels each, the full 14-pixel width of the
    // cell, on two screen rows.
    store(0x2000, 0x7F);
    EXPECT_TRUE(all_pixels(40, 48, 14, 2, white));
    memory[0x2000] = 0x00;
    in(0x57);
    EXPECT_TRUE(all_pixels(40, 48, 14, 2, black));
}

// Each of the 16 switch offsets is tried by read and by write from a fresh start, with low-res
// graphics on. 0x51 (text) and 0x57 (hi-res) leave (40, 48) white. Every other offset leaves the
// low-res block of 0x20, whose bottom half lights pixel 3, so (43, 56) is checked instead. Reads
// return 0.
TEST_F(Lantern, EveryDisplaySwitchAccessRedraws) {
    for (int low = 0x50; low <= 0x5F; ++low)
        for (bool by_write : {false, true}) {
            start(false);
            // Text: a white inverse space. Low-res: bottom nibble 2 lights
            // pixel 3. Hi-res: seven lit dots.
            memory[0x0400] = memory[0x0800] = 0x20;
            memory[0x2000] = memory[0x4000] = 0x7F;
            if (by_write)
                out(low);
            else
                EXPECT_EQ(in(low), 0);
            const bool solid = low == 0x51 || low == 0x57;
            EXPECT_EQ(pixel(solid ? 40 : 43, solid ? 48 : 48 + 8), white)
                << std::hex << low << (by_write ? " write" : " read");
            // Shut down and mark the console stopped, so that the next start() begins from
            // start-up state.
            mod().ttydeinit();
            started = false;
        }
}

// On a IIe both reads and writes reach the machine flags: the four 'on' switches bring the sum of
// text, mixed, page2 and hires to 4, and the four 'off' switches, given by writes, bring it back
// to 0.
TEST_F(Lantern, IieSwitchesReachMachineState) {
    start(true);
    for (int low : {0x51, 0x53, 0x55, 0x57})
        in(low);
    EXPECT_EQ(machine.text + machine.mixed + machine.page2 + machine.hires, 4);
    for (int low : {0x50, 0x52, 0x54, 0x56})
        out(low);
    EXPECT_EQ(machine.text + machine.mixed + machine.page2 + machine.hires, 0);
}

TEST_F(Lantern, IiPlusLeavesMachineStateAlone) {
    start(false);
    for (int low : {0x51, 0x53, 0x55, 0x57})
        in(low);
    EXPECT_EQ(machine.text + machine.mixed + machine.page2 + machine.hires, 0);
}

// Each string has 14 characters, one per pixel across the cell, with '#' for white.
struct LoresCase {
    uint8_t byte;
    const char *top;    // the 14 pixels of each of the cell's top eight screen rows
    const char *bottom; // and of its bottom eight
};

// The low nibble fills the top eight rows and the high nibble the bottom eight. In column 5, pixel
// k lights when bit (k+2)%4 is set, so 0x01 lights pixels 2, 6 and 10, and 0x35 lights 0, 2, 4…
// above and 2, 3, 6, 7… below.
TEST_F(Lantern, LowResolutionPatterns) {
    for (const LoresCase &c : std::vector<LoresCase>{
             {0x01, "..#...#...#...", ".............."},
             {0xF0, "..............", "##############"},
             {0x12, "...#...#...#..", "..#...#...#..."},
             {0x48, ".#...#...#...#", "#...#...#...#."},
             {0x35, "#.#.#.#.#.#.#.", "..##..##..##.."},
             {0xFF, "##############", "##############"}}) {
        start(false);
        store(0x0400 + 5, c.byte); // graphics is on at start-up; column 5
        for (int y = 0; y < 16; ++y) {
            const char *want = y < 8 ? c.top : c.bottom;
            std::string got;
            for (int k = 0; k < 14; ++k)
                got += pixel(cell_x(5) + k, cell_y(0) + y) == white ? '#' : '.';
            EXPECT_EQ(got, want) << "byte " << std::hex << int(c.byte) << " screen row " << std::dec << y;
        }
        mod().ttydeinit();
        started = false;
    }
}

// With mixed graphics, text rows 20–23 keep their characters. Row 19 still shows low-res, where
// 0xC1's low nibble 1 lights pixel 2 but not pixel 1 in the top half.
TEST_F(Lantern, MixedGraphicsKeepsTextRows) {
    start(false);
    fill_text_pages(0xC1);
    in(0x53); // mixed low-res
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(20), glyph('A'), 2, white, black));
    EXPECT_TRUE(glyph_at(cell_x(39), cell_y(23), glyph('A'), 2, white, black));
    // Row 19 is a low-res block of $C1: top nibble 1 lights pixel 2.
    EXPECT_EQ(pixel(cell_x(0) + 2, cell_y(19)), white);
    EXPECT_EQ(pixel(cell_x(0) + 1, cell_y(19)), black);
}

TEST_F(Lantern, HiresBitsAndLines) {
    start(false);
    memory[0x2000] = 0x81; // bit 7 shows nothing; bit 0 the leftmost two pixels
    memory[0x2000 + 0x400] = 0x40;
    memory[0x2000 + 0x1FD0 + 39] = 0x7F; // line 191, column 39
    in(0x50);
    in(0x57);
    EXPECT_TRUE(all_pixels(40, 48, 2, 2, white));
    EXPECT_TRUE(all_pixels(42, 48, 12, 2, black));
    EXPECT_TRUE(all_pixels(40, 50, 12, 2, black));
    EXPECT_TRUE(all_pixels(52, 50, 2, 2, white));
    EXPECT_TRUE(all_pixels(cell_x(39), 48 + 2 * 191, 14, 2, white));
}

// Filling all 0x2000 bytes, holes included, must light exactly 40 × 14 by 192 × 2 pixels, the same
// 560×384 area as text.
TEST_F(Lantern, FullScreenHiresFillsTheDisplayArea) {
    start(false);
    for (int h = 0; h < 0x2000; ++h)
        memory[0x2000 + h] = 0xFF;
    in(0x57);
    EXPECT_TRUE(all_pixels(40, 48, 560, 384, white));
    EXPECT_TRUE(all_pixels(0, 0, 640, 48, black));
    EXPECT_TRUE(all_pixels(600, 48, 40, 384, black));
}

// In 80 columns each 14-pixel cell holds two 7-pixel characters drawn at scale 1: the auxiliary
// byte on the left and the main byte on the right. ttyiie redraws only when col80 has changed
// since its last call, so the auxiliary 0xC3 stays unseen until the switch back to 40 columns.
TEST_F(Lantern, EightyColumnsAfterTheSwitch) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x10400] = 0xC1; // auxiliary byte: left half of the cell
    memory[0x00400] = 0xC2;
    in(0x51);
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('B'), 2, white, black)) << "40 columns first";
    machine.col80 = 0x80;
    mod().ttyiie();
    EXPECT_TRUE(glyph_at(40, 48, glyph('A'), 1, white, black));
    EXPECT_TRUE(glyph_at(47, 48, glyph('B'), 1, white, black));
    // A ttyiie with 80COL unchanged redraws nothing.
    memory[0x10400] = 0xC3;
    mod().ttyiie();
    EXPECT_TRUE(glyph_at(40, 48, glyph('A'), 1, white, black));
    machine.col80 = 0x00;
    mod().ttyiie();
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('B'), 2, white, black));
}

// With col80 set but dhires clear, low-res still draws 40-column blocks; 0xC2's low nibble 2
// lights pixel 3. With dhires set, the low-res page is drawn as 80-column characters. Once hi-res
// is on as well, the first cell is black.
TEST_F(Lantern, DoubleLowResShowsAsEightyColumnCharacters) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x10400] = 0xC1;
    memory[0x00400] = 0xC2;
    machine.col80 = 0x80;
    mod().ttyiie();
    in(0x50); // graphics, low resolution
    // 80COL without double hi-res: a 40-column low-res block of $C2.
    EXPECT_EQ(pixel(cell_x(0) + 3, cell_y(0)), white);
    machine.dhires = 0x80;
    in(0x5E);
    EXPECT_TRUE(glyph_at(40, 48, glyph('A'), 1, white, black));
    EXPECT_TRUE(glyph_at(47, 48, glyph('B'), 1, white, black));
    // With hi-res on, hi-res wins.
    in(0x57);
    EXPECT_TRUE(all_pixels(40, 48, 14, 16, black));
}

// With store80 set, the page-2 switch no longer selects page 2 for display, so the second 0x55
// access redraws page 1's 'A'.
TEST_F(Lantern, Store80ShowsPageOne) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x0400] = 0xC1;
    memory[0x0800] = 0xC2;
    in(0x51);
    in(0x55);
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('B'), 2, white, black));
    machine.store80 = 0x80; // read live at the next redraw
    in(0x55);
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('A'), 2, white, black));
}

// The block runs in a child process. The unknown driver makes SDL's video start-up fail, and
// ttyinit must then print the message to standard error and exit with status 1. std::exit(0) is
// reached only if ttyinit returns, which fails the test.
TEST(LanternStartUp, VideoFailureEndsTheProcess) {
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            MachineState machine{};
            std::vector<uint8_t> memory(TESSARY_MEMORY_SIZE);
            machine.memory = memory.data();
            console_module().ttyinit(&machine);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^Error initializing Video: .+\n$");
}

} // namespace
