// What only lantern draws: it redraws a written cell only when the written
// page is the one PAGE2 shows, reads ALTCHARSET and 80STORE from the machine
// when it draws, follows ttyiie only when 80COL changes, draws double
// low resolution as 80-column characters, and a hi-res write draws only the
// written byte.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "display_writes.h"
#include "module_fixture.h"

namespace {

class Lantern : public ConsoleTest {};

TEST_F(Lantern, IsTheModuleUnderTest) { EXPECT_STREQ(*mod().pref, "ttysdl"); }

// Writes whose byte is already in the shown page: lantern looks only at the
// written address and PAGE2, so these stay undrawn until the next full redraw.
class LanternWrites : public DisplayWriteTest {};

TEST_P(LanternWrites, RedrawOnlyTheWrittenPageWhenShown) { check_write(); }

INSTANTIATE_TEST_SUITE_P(
    Filter, LanternWrites,
    ::testing::Values(
        WriteCase{
            "text page 2 shown, write page 1", {0x51, 0x55}, 0x0800, 0x0400, 0x20, 0, 0, 0, false},
        WriteCase{"text page 1 shown, write page 2", {0x51}, 0x0400, 0x0800, 0x20, 0, 0, 0, false},
        WriteCase{"hi-res write with text on", {0x51}, 0x0400, 0x2000, 0x20, 0, 0, 0, false},
        WriteCase{"hi-res page 2 shown, write page 1",
                  {0x50, 0x57, 0x55},
                  0x4000,
                  0x2000,
                  0x7F,
                  0,
                  0,
                  0,
                  false},
        WriteCase{"low-res graphics ignores hi-res", {0x50}, 0x0400, 0x2000, 0x20, 0, 0, 8, false},
        WriteCase{"a hi-res write draws only its own line",
                  {0x50, 0x57},
                  0x2400,
                  0x2000,
                  0x7F,
                  0,
                  0,
                  2,
                  false}),
    [](const auto &info) { return case_name(info.param.name); });

// With 80STORE and PAGE2 on, page 1 is shown but PAGE2 filters the write:
// an auxiliary write by the 80-column firmware shows at the next full redraw.
TEST_F(Lantern, Store80WriteWaitsForTheNextFullRedraw) {
    start(true);
    fill_text_pages(0xA0);
    in(0x51);
    machine.store80 = 0x80;
    in(0x55);
    store(0x10400, 0xC1);
    memory[0x0400] = 0xC2;
    store(0x0400, 0xC2);
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(0), 14, 16, described().unlit));
    in(0x58);
    EXPECT_TRUE(character_at(0, 0, 'B', false));
}

TEST_F(Lantern, AltcharsetAndStore80AreReadWhenDrawing) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x0400] = 0x61;
    memory[0x0800] = 0xC2;
    in(0x51);
    machine.altcharset = 0x80;  // no ttyiie: the next full redraw reads it
    in(0x58);
    EXPECT_TRUE(character_at(0, 0, 'a', true));
    in(0x55);
    EXPECT_TRUE(character_at(0, 0, 'B', false));
    machine.store80 = 0x80;
    in(0x55);
    EXPECT_TRUE(character_at(0, 0, 'a', true)) << "80STORE shows page 1";
}

TEST_F(Lantern, TtyiieRedrawsOnlyWhenEightyColumnsChange) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x10400] = 0xC1;
    memory[0x00400] = 0xC2;
    in(0x51);
    machine.col80 = 0x80;
    mod().ttyiie();
    EXPECT_TRUE(character_at(0, 0, 'A', false, true));
    memory[0x10400] = 0xC3;
    mod().ttyiie();
    EXPECT_TRUE(character_at(0, 0, 'A', false, true)) << "80COL unchanged: nothing redrawn";
}

TEST_F(Lantern, DoubleLowResShowsAsEightyColumnCharacters) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x10400] = 0xC1;
    memory[0x00400] = 0xC2;
    machine.col80 = 0x80;
    mod().ttyiie();
    in(0x50);  // graphics, low resolution
    // 80COL without double hi-res: a 40-column low-res block of $C2, whose
    // top nibble 2 lights pixel 3.
    EXPECT_EQ(pixel(cell_x(0) + 3, cell_y(0)), described().lit);
    machine.dhires = 0x80;
    in(0x5E);
    EXPECT_TRUE(character_at(0, 0, 'A', false, true));
    EXPECT_TRUE(character_at(1, 0, 'B', false, true));
    // With hi-res on, hi-res wins.
    in(0x57);
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(0), 14, 16, described().hires_off));
}

}  // namespace
