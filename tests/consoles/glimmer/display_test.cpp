// What only glimmer draws: the IIe apple keys released at start-up, named
// low-resolution colours, a redraw of the written cell from the shown page
// for every page write, IIe switches taken only at ttyiie (and every ttyiie
// redrawing), and 80-column graphics as coloured half blocks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "display_writes.h"
#include "module_fixture.h"

namespace {

constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t black = 0x000000;
constexpr uint32_t yellow = 0xFFFF00;
constexpr uint32_t orange = 0xFF6600;

class Glimmer : public ConsoleTest {
protected:
    // IIe: MachineState's 80COL, 80STORE, ALTCHARSET and double hi-res as
    // the console will copy them at the next ttyiie.
    void iie_switches(uint8_t col80, uint8_t store80, uint8_t altcharset, uint8_t dhires) {
        machine.col80 = col80;
        machine.store80 = store80;
        machine.altcharset = altcharset;
        machine.dhires = dhires;
    }
};

TEST_F(Glimmer, IsTheModuleUnderTest) { EXPECT_STREQ(*mod().pref, "ttywren"); }

TEST_F(Glimmer, AIieStartsWithTheAppleKeysUp) {
    for (bool iie : {true, false}) {
        machine.open_apple = 0x80;
        machine.solid_apple = 0x80;
        start(iie);
        EXPECT_EQ(machine.open_apple, iie ? 0x00 : 0x80) << (iie ? "IIe" : "II Plus: left alone");
        EXPECT_EQ(machine.solid_apple, iie ? 0x00 : 0x80) << (iie ? "IIe" : "II Plus: left alone");
        stop();
    }
}

TEST_F(Glimmer, NamedLowResolutionBytes) {
    start(false);
    store(0x0400 + 0x80, 0x9D);  // row 1
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(1), 14, 8, yellow));
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(1) + 8, 14, 8, orange));
    store(0x0400 + 0x81, 0xF0);
    EXPECT_TRUE(all_pixels(cell_x(1), cell_y(1), 14, 8, black));
    EXPECT_TRUE(all_pixels(cell_x(1), cell_y(1) + 8, 14, 8, white));
}

// Every write to a text or hi-res page redraws its whole cell from the shown
// page, so a byte already changed there shows whichever page was written.
class GlimmerWrites : public DisplayWriteTest {};

TEST_P(GlimmerWrites, RedrawTheCellFromTheShownPage) { check_write(); }

INSTANTIATE_TEST_SUITE_P(
    Filter, GlimmerWrites,
    ::testing::Values(
        WriteCase{"text page 2 while page 1 is shown", {0x51}, 0x0400, 0x0800, 0x20, 0, 0, 0, true},
        WriteCase{
            "text page 1 while page 2 is shown", {0x51, 0x55}, 0x0800, 0x0400, 0x20, 0, 0, 0, true},
        WriteCase{"auxiliary text page 2", {0x51}, 0x0400, 0x10800, 0x20, 0, 0, 0, true},
        WriteCase{"hi-res page 1 with text on", {0x51}, 0x0400, 0x2000, 0x20, 0, 0, 0, true},
        WriteCase{
            "hi-res page 2, last line of the cell", {0x51}, 0x0400, 0x5C00, 0x20, 0, 0, 0, true},
        WriteCase{"hi-res page 1 while page 2 is shown",
                  {0x50, 0x57, 0x55},
                  0x4000,
                  0x2000,
                  0x7F,
                  0,
                  0,
                  0,
                  true},
        WriteCase{"a hi-res write redraws the whole cell column",
                  {0x50, 0x57},
                  0x2400,
                  0x2000,
                  0x7F,
                  0,
                  0,
                  2,
                  true}),
    [](const auto &info) { return case_name(info.param.name); });

TEST_F(Glimmer, EveryTtyiieRedraws) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x10400] = 0xC1;
    in(0x51);
    iie_switches(0x80, 0, 0, 0);
    mod().ttyiie();
    EXPECT_TRUE(character_at(0, 0, 'A', false, true));
    memory[0x10400] = 0x01;
    mod().ttyiie();  // nothing changed but the memory
    EXPECT_TRUE(character_at(0, 0, 'A', true, true));
}

TEST_F(Glimmer, EightyColumnGraphicsIsHalfBlocks) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x10400] = 0xF9;  // auxiliary: orange over white
    memory[0x00400] = 0x9D;  // main: yellow over orange
    for (int h = 0; h < 0x2000; ++h) memory[0x2000 + h] = 0x7F;
    in(0x57);  // graphics, hi-res: not drawn under 80 columns
    iie_switches(0x80, 0, 0, 0);
    mod().ttyiie();
    EXPECT_TRUE(all_pixels(40, 48, 14, 8, yellow)) << "both halves from the main byte";
    EXPECT_TRUE(all_pixels(40, 56, 14, 8, orange));
    iie_switches(0x80, 0, 0, 0x80);
    mod().ttyiie();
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
    EXPECT_TRUE(character_at(0, 0, '!', true)) << "the copy is still off";
    mod().ttyiie();
    EXPECT_TRUE(character_at(0, 0, 'a', true));
    in(0x55);
    EXPECT_TRUE(character_at(0, 0, 'B', false));
    iie_switches(0, 0x80, 0x80, 0);
    in(0x55);
    EXPECT_TRUE(character_at(0, 0, 'B', false)) << "80STORE waits for ttyiie";
    mod().ttyiie();
    EXPECT_TRUE(character_at(0, 0, 'a', true)) << "80STORE shows page 1";
}

}  // namespace
