// glimmer: what the colour console draws into its real SDL surface.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consoles/common/font.h"
#include "module_fixture.h"

namespace {

// Colours as 0xRRGGBB, the way pixel() reports them. White and black are the 40-column text pair,
// and yellow and orange are entries 13 and 9 of the low-resolution palette tested below.
constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t black = 0x000000;
constexpr uint32_t yellow = 0xFFFF00;
constexpr uint32_t orange = 0xFF6600;

// The display area starts 40 pixels in and 48 down, with 14x16 cells. Column 39 starts at x 586
// and row 23 at y 416, so the text ends at 600x432 inside the 640x480 window.
int cell_x(int column) { return 40 + 14 * column; }
int cell_y(int row) { return 48 + 16 * row; }

// Font rows for a character, compared by glyph_at. The tests pass scale 2 for 40-column cells and
// scale 1 for 80-column cells, which sit 7 pixels apart.
const uint8_t *glyph(char c) { return tessary::console::glyph_rows(static_cast<uint8_t>(c)); }

class Glimmer : public ConsoleTest {
protected:
    // IIe: MachineState's 80COL, 80STORE, ALTCHARSET and double hi-res as
    // the console will copy them at the next ttyiie.
    void iie_switches(uint8_t col80, uint8_t store80, uint8_t altcharset, uint8_t dhires) {
        // Only MachineState changes here. The console picks these up at the next ttyiie, so a
        // check made before that call still sees the old screen.
        machine.col80 = col80;
        machine.store80 = store80;
        machine.altcharset = altcharset;
        machine.dhires = dhires;
    }
};

TEST_F(Glimmer, ModuleIdentityAndWindow) {
    EXPECT_EQ(std::string(mod().type, 4), "TTYP");
    EXPECT_STREQ(*mod().name, "SDL-WREN");
    EXPECT_STREQ(*mod().pref, "ttywren");
    EXPECT_STREQ(*mod().vers, "0.03");
    EXPECT_NE(std::string(*mod().copr), "");
    // Both keys are set down first, so the checks after start show that a IIe start clears them.
    machine.open_apple = 0x80;
    machine.solid_apple = 0x80;
    start(true);
    EXPECT_EQ(machine.open_apple, 0x00) << "a IIe starts with the apple keys up";
    EXPECT_EQ(machine.solid_apple, 0x00);
    char *title = nullptr, *icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, "SDL Terminal (WREN)");
    EXPECT_STREQ(icon, "Test Icon");
    SDL_Surface *s = SDL_GetVideoSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 640);
    EXPECT_EQ(s->h, 480);
    EXPECT_TRUE(all_pixels(0, 0, 640, 480, black)) << "nothing is drawn at start-up";
}

TEST_F(Glimmer, IiPlusStartLeavesTheAppleKeys) {
    machine.open_apple = 0x80;
    start(false);
    EXPECT_EQ(machine.open_apple, 0x80);
}

TEST_F(Glimmer, LowResolutionPalette) {
    // Indexed by a low-resolution nibble: 0 is black, 9 orange, 13 yellow, 15 white.
    const uint32_t palette[16] = {
        0x000000, 0xDD0033, 0x000099, 0xDD22DD, 0x007722, 0x555555, 0x2222FF, 0x66AAFF,
        0x885500, 0xFF6600, 0xAAAAAA, 0xFF9988, 0x11DD00, 0xFFFF00, 0x44FF99, 0xFFFFFF,
    };
    start(false);
    for (int n = 0; n < 16; ++n) {
        // Low nibble on top, high nibble below; a different colour in each.
        const int below = 15 - n;
        // For n = 2 the byte is 0xD2, so the top half is entry 2 and the bottom half is entry 13.
        // Because 15 is odd, n never equals 15 - n, so the two halves always differ.
        store(0x0400 + n, static_cast<uint8_t>(below << 4 | n));
        EXPECT_TRUE(all_pixels(cell_x(n), cell_y(0), 14, 8, palette[n])) << "colour " << n;
        EXPECT_TRUE(all_pixels(cell_x(n), cell_y(0) + 8, 14, 8, palette[below])) << "colour " << below;
    }
}

TEST_F(Glimmer, NamedLowResolutionBytes) {
    start(false);
    // Offset 0x80 is row 1, column 0. 0x9D puts nibble 13 (yellow) on top and nibble 9 (orange)
    // below.
    store(0x0400 + 0x80, 0x9D); // row 1
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(1), 14, 8, yellow));
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(1) + 8, 14, 8, orange));
    store(0x0400 + 0x81, 0xF0);
    EXPECT_TRUE(all_pixels(cell_x(1), cell_y(1), 14, 8, black));
    EXPECT_TRUE(all_pixels(cell_x(1), cell_y(1) + 8, 14, 8, white));
}

struct CharacterCase {
    int byte;
    char shown;
    bool inverse;
};

TEST_F(Glimmer, CharactersInTheirColourPairs) {
    start(false);
    in(0x51);
    for (const CharacterCase &c : std::vector<CharacterCase>{
             {0xC1, 'A', false}, {0x01, 'A', true}, {0x41, 'A', true}, {0x61, '!', true},
             {0xE1, 'a', false}, {0xFF, '\x7F', false}, {0x20, ' ', true}}) {
        // Every case uses the same cell, so each store must redraw it over the previous glyph.
        // 0x61 shows '!' because a II Plus has no alternate set.
        store(0x0400, static_cast<uint8_t>(c.byte));
        EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph(c.shown), 2, c.inverse ? black : white,
                             c.inverse ? white : black))
            << std::hex << c.byte;
    }
}

// Which writes glimmer redraws: every text- and hi-res-page write redraws its
// cell from the displayed page.
struct WriteCase {
    const char *name;
    std::vector<int> switches;
    int address;
    bool drawn;
};

class GlimmerWrites : public Glimmer, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(GlimmerWrites, RedrawFilter) {
    const WriteCase &c = GetParam();
    start(false);
    fill_text_pages(0xA0);
    in(0x51);
    for (int s : c.switches)
        in(s);
    // Set behind the console's back. For writes elsewhere, only a redraw of cell 0 from the shown
    // page turns its top-left pixel from black to white.
    memory[0x0400] = 0x20; // what cell 0 shows once redrawn: solid white
    ASSERT_EQ(pixel(40, 48), black);
    // The value written is 0x00; what the test checks is whether the write makes cell 0 redraw.
    store(c.address, 0x00);
    EXPECT_EQ(pixel(40, 48), c.drawn ? white : black) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Filter, GlimmerWrites, ::testing::Values(
    WriteCase{"text page 1", {}, 0x0400, true},
    WriteCase{"text page 2 while page 1 is shown", {}, 0x0800, true},
    WriteCase{"auxiliary text page 1", {}, 0x10400, true},
    WriteCase{"hi-res page 1 with text on", {}, 0x2000, true},
    WriteCase{"hi-res page 2, last line of the cell", {}, 0x5C00, true},
    WriteCase{"below the text page", {}, 0x03FF, false},
    WriteCase{"between the pages", {}, 0x0C00, false},
    WriteCase{"below hi-res", {}, 0x1FFF, false},
    WriteCase{"above hi-res", {}, 0x6000, false}),
    [](const auto &info) { return case_name(info.param.name); });

// Here page 2 is shown and page 1 is written. The cell stays black until the 0x54 access redraws
// from page 1.
TEST_F(Glimmer, AWriteToTheHiddenPageChangesNothing) {
    start(false);
    fill_text_pages(0xA0);
    in(0x51);
    in(0x55);
    store(0x0400, 0xC1);
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(0), 14, 16, black));
    in(0x54);
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('A'), 2, white, black));
}

TEST_F(Glimmer, HiresIsMonochromeAndMixedKeepsText) {
    start(false);
    fill_text_pages(0xC1);
    memory[0x2000] = 0x81;
    memory[0x2000 + 0x1C00] = 0x40;
    memory[0x2000 + 0x250] = 0x7F; // under text row 20
    in(0x50);
    in(0x57);
    EXPECT_TRUE(all_pixels(40, 48, 2, 2, white));
    EXPECT_TRUE(all_pixels(42, 48, 12, 2, black));
    EXPECT_TRUE(all_pixels(52, 48 + 14, 2, 2, white));
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(20), 14, 2, white)) << "full-screen hi-res down to line 191";
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(20) + 2, 14, 14, black));
    in(0x53);
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(20), glyph('A'), 2, white, black));
    // A hi-res write redraws the whole cell column from memory.
    memory[0x2000 + 0x400] = 0x01;
    store(0x2000, 0x00);
    EXPECT_TRUE(all_pixels(40, 48, 14, 2, black));
    EXPECT_TRUE(all_pixels(40, 50, 2, 2, white));
}

TEST_F(Glimmer, EightyColumnText) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x10400] = 0xC1;
    memory[0x00400] = 0xC2;
    in(0x51);
    iie_switches(0x80, 0, 0, 0);
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('B'), 2, white, black)) << "not before ttyiie";
    mod().ttyiie();
    // 80 columns take the auxiliary byte on the left and the main byte 7 pixels to the right, each
    // at scale 1.
    EXPECT_TRUE(glyph_at(40, 48, glyph('A'), 1, white, black));
    EXPECT_TRUE(glyph_at(47, 48, glyph('B'), 1, white, black));
    // Every ttyiie redraws, changed or not.
    memory[0x10400] = 0x01;
    mod().ttyiie();
    EXPECT_TRUE(glyph_at(40, 48, glyph('A'), 1, black, white));
}

TEST_F(Glimmer, EightyColumnGraphicsIsHalfBlocks) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x10400] = 0xF9; // auxiliary: orange over white
    memory[0x00400] = 0x9D; // main: yellow over orange
    for (int h = 0; h < 0x2000; ++h)
        memory[0x2000 + h] = 0x7F;
    // Hi-res is left on with every dot set. It still shows nowhere, because the 80-column checks
    // below see only low-resolution colours.
    in(0x57); // graphics, hi-res: not drawn under 80 columns
    iie_switches(0x80, 0, 0, 0);
    mod().ttyiie();
    EXPECT_TRUE(all_pixels(40, 48, 14, 8, yellow)) << "both halves from the main byte";
    EXPECT_TRUE(all_pixels(40, 56, 14, 8, orange));
    iie_switches(0x80, 0, 0, 0x80);
    mod().ttyiie();
    // Double low-resolution splits the cell. The auxiliary 0xF9 gives orange over white on x
    // 40-46, and the main 0x9D gives yellow over orange on x 47-53.
    EXPECT_TRUE(all_pixels(40, 48, 7, 8, orange)) << "double low-res: left half auxiliary";
    EXPECT_TRUE(all_pixels(40, 56, 7, 8, white));
    EXPECT_TRUE(all_pixels(47, 48, 7, 8, yellow));
    EXPECT_TRUE(all_pixels(47, 56, 7, 8, orange));
}

TEST_F(Glimmer, AltcharsetAndStore80FollowTtyiie) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x0400] = 0x61;
    memory[0x0800] = 0xC2;
    in(0x51);
    iie_switches(0, 0, 0x80, 0);
    in(0x54);
    // ALTCHARSET is already set in MachineState, but the 0x54 redraw still uses the console's old
    // copy, so 0x61 shows as '!'.
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('!'), 2, black, white)) << "the copy is still off";
    mod().ttyiie();
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('a'), 2, black, white));
    in(0x55);
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('B'), 2, white, black));
    iie_switches(0, 0x80, 0x80, 0);
    mod().ttyiie();
    // PAGE2 is still on from the 0x55 access, yet 80STORE makes page 1 appear again.
    EXPECT_TRUE(glyph_at(cell_x(0), cell_y(0), glyph('a'), 2, black, white)) << "80STORE shows page 1";
}

TEST_F(Glimmer, IieSwitchesReachMachineState) {
    start(true);
    for (int low : {0x51, 0x53, 0x55, 0x57})
        out(low);
    // Writes to the odd switches set text, mixed, page2 and hires to 1 each. The read of 0x50 then
    // clears text.
    EXPECT_EQ(machine.text + machine.mixed + machine.page2 + machine.hires, 4);
    in(0x50);
    EXPECT_EQ(machine.text, 0);
}

TEST(GlimmerStartUp, VideoFailureEndsTheProcess) {
    // This runs in a child process. std::exit(0) is reached only if ttyinit returns, and that
    // would fail the expected exit code 1 and error message.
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
