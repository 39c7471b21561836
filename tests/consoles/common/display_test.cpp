// What both SDL consoles draw alike into their real SDL surface: the window,
// characters by class, text pages and page switching, low resolution (in
// each console's own dots or colours), monochrome hi-res, mixed screens,
// 80 columns, and which writes reach the screen. The differences come from
// the console's description (console_description.cpp); what only one console
// does is tested in its own folder.
#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "consoles/common/sdl_console.h"
#include "display_writes.h"
#include "module_fixture.h"

namespace {

class Display : public ConsoleTest {
protected:
    // Empty when the 14x16 pixels of the cell at (column, row) show a
    // low-resolution byte: the low nibble on top, the high nibble below;
    // else where they first differ.
    std::string lores_mismatch(int column, int row, uint8_t byte) const {
        for (int y = 0; y < described().cell_height; ++y)
            for (int k = 0; k < described().cell_width; ++k) {
                const int nibble = y < described().cell_height / 2 ? (byte & 0x0F) : (byte >> 4);
                const uint32_t want = described().lores_pixel(nibble, k);
                const uint32_t got = pixel(cell_x(column) + k, cell_y(row) + y);
                if (got != want) {
                    std::ostringstream why;
                    why << std::hex << "byte " << int(byte) << " pixel " << std::dec << k
                        << " of screen row " << y << " is " << std::hex << got << ", want " << want;
                    return why.str();
                }
            }
        return "";
    }
};

TEST_F(Display, ModuleIdentityAndWindow) {
    const ConsoleDescription &d = described();
    EXPECT_EQ(std::string(mod().type, 4), "TTYP");
    EXPECT_STREQ(*mod().name, d.name);
    EXPECT_STREQ(*mod().vers, "0.03");
    EXPECT_NE(std::string(*mod().copr), "");
    start(false);
    char *title = nullptr, *icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, d.caption);
    EXPECT_STREQ(icon, "Test Icon");
    SDL_Surface *s = SDL_GetVideoSurface();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, d.window_width);
    EXPECT_EQ(s->h, d.window_height);
    EXPECT_EQ(s->format->BitsPerPixel, 24);
    EXPECT_TRUE(all_pixels(0, 0, d.window_width, d.window_height, 0x000000))
        << "nothing is drawn at start-up";
}

TEST(DisplayStartUp, VideoFailureEndsTheProcess) {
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

struct CharacterCase {
    int byte;
    bool iie, altcharset;
    char shown;
    bool inverse;
};

void PrintTo(const CharacterCase &c, std::ostream *os) {
    *os << std::hex << "byte " << c.byte << (c.iie ? " on a IIe" : " on a II Plus")
        << (c.altcharset ? " with ALTCHARSET" : "");
}

class DisplayCharacters : public Display, public ::testing::WithParamInterface<CharacterCase> {};

TEST_P(DisplayCharacters, DrawnByClass) {
    const CharacterCase &c = GetParam();
    start(c.iie);
    machine.altcharset = c.altcharset ? 0x80 : 0x00;
    if (c.iie) mod().ttyiie();  // the host's call after an ALTCHARSET write
    in(0x51);
    store(0x0400 + 0x2A, static_cast<uint8_t>(c.byte));  // row 8, column 2
    EXPECT_TRUE(character_at(2, 8, c.shown, c.inverse)) << std::hex << c.byte;
}

INSTANTIATE_TEST_SUITE_P(
    Classes, DisplayCharacters,
    ::testing::Values(
        CharacterCase{0xC1, false, false, 'A', false}, CharacterCase{0x01, false, false, 'A', true},
        CharacterCase{0x41, false, false, 'A', true}, CharacterCase{0x81, false, false, 'A', false},
        CharacterCase{0x61, false, false, '!', true},
        CharacterCase{0x61, false, true, '!', true},  // II Plus has no alternate set
        CharacterCase{0x61, true, false, '!', true}, CharacterCase{0x61, true, true, 'a', true},
        CharacterCase{0x7F, true, true, '\x7F', true},
        CharacterCase{0xE1, false, false, 'a', false},
        CharacterCase{0xFF, false, false, '\x7F', false},
        CharacterCase{0xDF, false, false, '_', false},
        CharacterCase{0xFC, false, false, '|', false}, CharacterCase{0x20, false, false, ' ', true},
        CharacterCase{0xA0, false, false, ' ', false}));

// $40-$5F flash on the real machine; here they stay inverse, frame after frame.
TEST_F(Display, FlashingCharactersStayInverse) {
    start(false);
    in(0x51);
    store(0x0400, 0x41);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(character_at(0, 0, 'A', true)) << "frame " << frame;
        for (int i = 0; i < 262; ++i) mod().ttyloop();
        in(0x58);
    }
}

TEST_F(Display, TextFillsExactlyTheDisplayArea) {
    const ConsoleDescription &d = described();
    const int right = d.display_left + 40 * d.cell_width,
              bottom = d.display_top + 24 * d.cell_height;
    start(false);
    fill_text_pages(0x20);  // inverse spaces: solid cells
    in(0x51);
    EXPECT_TRUE(all_pixels(d.display_left, d.display_top, right - d.display_left,
                           bottom - d.display_top, d.lit));
    EXPECT_TRUE(all_pixels(0, 0, d.window_width, d.display_top, d.unlit));
    EXPECT_TRUE(all_pixels(0, bottom, d.window_width, d.window_height - bottom, d.unlit));
    EXPECT_TRUE(all_pixels(0, d.display_top, d.display_left, bottom - d.display_top, d.unlit));
    EXPECT_TRUE(
        all_pixels(right, d.display_top, d.window_width - right, bottom - d.display_top, d.unlit));
}

TEST_F(Display, HolesAreNeverDrawn) {
    start(false);
    fill_text_pages(0xA0);
    for (int o = 0; o < 0x400; ++o)
        if ((o & 0x7F) >= 120) memory[0x400 + o] = 0x20;
    in(0x51);
    store(0x0478, 0x20);
    store(0x07FF, 0x20);
    EXPECT_TRUE(all_pixels(0, 0, described().window_width, described().window_height, 0x000000));
}

TEST_F(Display, CornerCells) {
    start(false);
    fill_text_pages(0xA0);
    in(0x51);
    store(0x0400, 0xC1);          // row 0, column 0
    store(0x0400 + 0x3F7, 0xC2);  // row 23, column 39
    store(0x0400 + 0x3D0, 0xC3);  // row 23, column 0
    EXPECT_TRUE(character_at(0, 0, 'A', false));
    EXPECT_TRUE(character_at(39, 23, 'B', false));
    EXPECT_TRUE(character_at(0, 23, 'C', false));
}

// Both consoles agree on what a write shows when only the written byte
// changes; they differ in which writes make them redraw at all (their own tests).
class DisplayWrites : public DisplayWriteTest {};

TEST_P(DisplayWrites, ReachTheScreenOnlyFromTheShownPage) { check_write(); }

INSTANTIATE_TEST_SUITE_P(
    Filter, DisplayWrites,
    ::testing::Values(
        WriteCase{"text page 1 shown, write page 1", {0x51}, -1, 0x0400, 0x20, 0, 0, 0, true},
        WriteCase{"text page 2 shown, write page 2", {0x51, 0x55}, -1, 0x0800, 0x20, 0, 0, 0, true},
        WriteCase{
            "text page 2 shown, write page 1", {0x51, 0x55}, -1, 0x0400, 0x20, 0, 0, 0, false},
        WriteCase{"text page 1 shown, write page 2", {0x51}, -1, 0x0800, 0x20, 0, 0, 0, false},
        WriteCase{
            "auxiliary write redraws the main cell", {0x51}, 0x0400, 0x10400, 0x20, 0, 0, 0, true},
        WriteCase{"last text byte", {0x51}, -1, 0x07F7, 0x20, 39, 23, 0, true},
        WriteCase{"below the text page", {0x51}, 0x07F7, 0x03F7, 0x20, 39, 23, 0, false},
        WriteCase{
            "between the text and hi-res pages", {0x51}, 0x0400, 0x0C00, 0x20, 0, 0, 0, false},
        WriteCase{"hi-res page 1 shown", {0x50, 0x57}, -1, 0x2000, 0x7F, 0, 0, 0, true},
        WriteCase{"hi-res line 7 of row 0", {0x50, 0x57}, -1, 0x3C00, 0x7F, 0, 0, 14, true},
        WriteCase{"hi-res page 2 shown, write page 2",
                  {0x50, 0x57, 0x55},
                  -1,
                  0x4000,
                  0x7F,
                  0,
                  0,
                  0,
                  true},
        WriteCase{"hi-res page 2 shown, write page 1",
                  {0x50, 0x57, 0x55},
                  -1,
                  0x2000,
                  0x7F,
                  0,
                  0,
                  0,
                  false},
        WriteCase{
            "hi-res page 1 shown, write page 2", {0x50, 0x57}, -1, 0x4000, 0x7F, 0, 0, 0, false},
        WriteCase{"hi-res with text on", {0x51}, -1, 0x2000, 0x7F, 0, 0, 0, false},
        WriteCase{"low-res graphics ignores hi-res", {0x50}, -1, 0x2000, 0x7F, 0, 0, 0, false},
        WriteCase{"mixed: hi-res under text row 19",
                  {0x50, 0x57, 0x53},
                  -1,
                  0x3DD0,
                  0x7F,
                  0,
                  19,
                  14,
                  true},
        WriteCase{"mixed: hi-res under text row 20",
                  {0x50, 0x57, 0x53},
                  -1,
                  0x2250,
                  0x7F,
                  0,
                  20,
                  0,
                  false},
        // A hole's line would lie just below the display.
        WriteCase{"hi-res hole", {0x50, 0x57}, -1, 0x2078, 0x7F, 0, 24, 0, false},
        WriteCase{"below the hi-res pages", {0x50, 0x57}, 0x2000, 0x1C00, 0x7F, 0, 0, 0, false},
        WriteCase{"above the hi-res pages", {0x50, 0x57}, 0x2000, 0x6000, 0x7F, 0, 0, 0, false}),
    [](const auto &info) { return case_name(info.param.name); });

TEST_F(Display, PageSwitchShowsWhatWasWrittenMeanwhile) {
    start(false);
    fill_text_pages(0xA0);
    in(0x51);
    in(0x55);
    store(0x0400, 0xC1);
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(0), described().cell_width, described().cell_height,
                           described().unlit));
    in(0x54);
    EXPECT_TRUE(character_at(0, 0, 'A', false));
}

// A full redraw repaints every cell whose picture changed, however it changed.
TEST_F(Display, FullRedrawFollowsEveryInput) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x0400] = 0x61;
    in(0x51);
    EXPECT_TRUE(character_at(0, 0, '!', true));
    machine.altcharset = 0x80;
    mod().ttyiie();
    in(0x58);
    EXPECT_TRUE(character_at(0, 0, 'a', true));
    memory[0x0400] = 0xC1;  // changed behind the console's back
    in(0x58);
    EXPECT_TRUE(character_at(0, 0, 'A', false));

    // One hi-res byte drawn by a write, then taken back without a write.
    in(0x50);
    in(0x57);
    store(0x2000, 0x7F);
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(0), 14, 2, described().hires_on));
    memory[0x2000] = 0x00;
    in(0x57);
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(0), 14, 2, described().hires_off));
}

// The 80-column firmware touches PAGE2, a full redraw, around every
// character; only the cells whose picture changes are drawn again. A mark
// put into the surface behind the console's back shows which.
TEST_F(Display, FullRedrawLeavesUnchangedCellsAlone) {
    constexpr uint32_t mark = 0x808080;  // no colour either console draws text in
    start(false);
    fill_text_pages(0xA0);
    in(0x51);
    SDL_Surface *s = SDL_GetVideoSurface();
    console::put_pixel(s, cell_x(0), cell_y(0), mark);
    console::put_pixel(s, cell_x(1), cell_y(0), mark);
    memory[0x0401] = 0xC1;
    in(0x58);
    EXPECT_EQ(pixel(cell_x(0), cell_y(0)), mark) << "an unchanged cell is not drawn again";
    EXPECT_TRUE(character_at(1, 0, 'A', false));
}

TEST_F(Display, EveryDisplaySwitchAccessRedraws) {
    const ConsoleDescription &d = described();
    for (int low = 0x50; low <= 0x5F; ++low)
        for (bool by_write : {false, true}) {
            start(false);
            // Text: a lit inverse space. Low-res: nibble 2 in the cell's
            // bottom half. Hi-res: seven lit dots.
            memory[0x0400] = memory[0x0800] = 0x20;
            memory[0x2000] = memory[0x4000] = 0x7F;
            if (by_write)
                out(low);
            else
                EXPECT_EQ(in(low), 0);
            std::ostringstream what;
            what << std::hex << low << (by_write ? " write" : " read");
            if (low == 0x51)
                EXPECT_EQ(pixel(cell_x(0), cell_y(0)), d.lit) << what.str();
            else if (low == 0x57)
                EXPECT_EQ(pixel(cell_x(0), cell_y(0)), d.hires_on) << what.str();
            else
                EXPECT_EQ(pixel(cell_x(0) + 3, cell_y(0) + 8), d.lores_pixel(2, 3)) << what.str();
            stop();
        }
}

TEST_F(Display, IieSwitchesReachMachineState) {
    auto switches = [this] {
        return std::vector<int>{machine.text, machine.mixed, machine.page2, machine.hires};
    };
    for (bool by_write : {false, true}) {
        start(true);
        for (int low : {0x51, 0x53, 0x55, 0x57}) by_write ? out(low) : (void)in(low);
        EXPECT_EQ(switches(), (std::vector<int>{1, 1, 1, 1})) << (by_write ? "writes" : "reads");
        for (int low : {0x50, 0x52, 0x54, 0x56}) by_write ? (void)in(low) : out(low);
        EXPECT_EQ(switches(), (std::vector<int>{0, 0, 0, 0})) << (by_write ? "reads" : "writes");
        stop();
    }
}

TEST_F(Display, IiPlusLeavesMachineStateAlone) {
    start(false);
    for (int low : {0x51, 0x53, 0x55, 0x57}) in(low);
    EXPECT_EQ(machine.text + machine.mixed + machine.page2 + machine.hires, 0);
}

// Every nibble in both halves of a block, one block per column: the
// console's dots or colour start afresh at each cell's left edge.
TEST_F(Display, LowResolutionBlocks) {
    start(false);
    for (int n = 0; n < 16; ++n) {
        const uint8_t byte = static_cast<uint8_t>((15 - n) << 4 | n);
        store(0x0400 + n, byte);  // graphics is on at start-up
        EXPECT_EQ(lores_mismatch(n, 0, byte), "") << "column " << n;
    }
}

TEST_F(Display, MixedGraphicsKeepsTextRows) {
    const ConsoleDescription &d = described();
    start(false);
    fill_text_pages(0xC1);
    memory[0x3DD0] = 0x7F;  // hi-res line 159, the last above the text rows
    in(0x53);               // mixed low-res
    EXPECT_TRUE(character_at(0, 20, 'A', false));
    EXPECT_TRUE(character_at(39, 23, 'A', false));
    EXPECT_EQ(lores_mismatch(0, 19, 0xC1), "");
    in(0x57);  // mixed hi-res
    EXPECT_TRUE(character_at(0, 20, 'A', false));
    EXPECT_TRUE(character_at(39, 23, 'A', false));
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(19), 14, 14, d.hires_off));
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(19) + 14, 14, 2, d.hires_on));
}

TEST_F(Display, HiresBitsAndLines) {
    const ConsoleDescription &d = described();
    start(false);
    memory[0x2000] = 0x81;  // bit 7 shows nothing; bit 0 the leftmost two pixels
    memory[0x2400] = 0x40;  // line 1
    memory[0x3C00] = 0x40;  // line 7
    memory[0x2250] = 0x7F;  // line 160, under text row 20
    memory[0x3FF7] = 0x7F;  // line 191, column 39
    in(0x50);
    in(0x57);
    EXPECT_TRUE(all_pixels(40, 48, 2, 2, d.hires_on));
    EXPECT_TRUE(all_pixels(42, 48, 12, 2, d.hires_off));
    EXPECT_TRUE(all_pixels(40, 50, 12, 2, d.hires_off));
    EXPECT_TRUE(all_pixels(52, 50, 2, 2, d.hires_on));
    EXPECT_TRUE(all_pixels(52, 48 + 14, 2, 2, d.hires_on));
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(20), 14, 2, d.hires_on))
        << "full-screen hi-res goes on below row 19";
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(20) + 2, 14, 14, d.hires_off));
    EXPECT_TRUE(all_pixels(cell_x(39), 48 + 2 * 191, 14, 2, d.hires_on));
}

TEST_F(Display, FullScreenHiresFillsTheDisplayArea) {
    const ConsoleDescription &d = described();
    start(false);
    for (int h = 0; h < 0x2000; ++h) memory[0x2000 + h] = 0xFF;
    in(0x57);
    EXPECT_TRUE(all_pixels(d.display_left, d.display_top, 560, 384, d.hires_on));
    EXPECT_TRUE(all_pixels(0, 0, d.window_width, d.display_top, 0x000000));
    EXPECT_TRUE(all_pixels(0, d.display_top + 384, d.window_width,
                           d.window_height - d.display_top - 384, 0x000000));
    EXPECT_TRUE(all_pixels(0, d.display_top, d.display_left, 384, 0x000000));
    EXPECT_TRUE(all_pixels(d.display_left + 560, d.display_top,
                           d.window_width - d.display_left - 560, 384, 0x000000));
}

TEST_F(Display, EightyColumnText) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x10400] = 0xC1;  // auxiliary: the left half of a cell
    memory[0x00400] = 0xC2;
    memory[0x107F7] = 0xC3;  // row 23, column 39
    memory[0x007F7] = 0xC4;
    memory[0x10650] = 0xC5;  // row 20, column 0
    memory[0x00650] = 0xC6;
    in(0x51);
    EXPECT_TRUE(character_at(0, 0, 'B', false)) << "40 columns first";
    machine.col80 = 0x80;
    in(0x58);
    EXPECT_TRUE(character_at(0, 0, 'B', false)) << "80 columns wait for the host's ttyiie";
    mod().ttyiie();
    EXPECT_TRUE(character_at(0, 0, 'A', false, true));
    EXPECT_TRUE(character_at(1, 0, 'B', false, true));
    EXPECT_TRUE(character_at(78, 23, 'C', false, true));
    EXPECT_TRUE(character_at(79, 23, 'D', false, true));
    in(0x50);  // mixed graphics keeps 80-column text in its text rows
    in(0x53);
    EXPECT_TRUE(character_at(0, 20, 'E', false, true));
    EXPECT_TRUE(character_at(1, 20, 'F', false, true));
    in(0x51);
    machine.col80 = 0x00;
    mod().ttyiie();
    EXPECT_TRUE(character_at(0, 0, 'B', false));
}

TEST_F(Display, Store80ShowsPageOne) {
    start(true);
    fill_text_pages(0xA0);
    memory[0x0400] = 0xC1;
    memory[0x0800] = 0xC2;
    memory[0x2000] = 0x7F;  // hi-res page 1; page 2 stays dark
    in(0x51);
    in(0x55);
    EXPECT_TRUE(character_at(0, 0, 'B', false));
    machine.store80 = 0x80;
    mod().ttyiie();  // the host's call after an 80STORE write
    in(0x55);
    EXPECT_TRUE(character_at(0, 0, 'A', false));
    in(0x50);
    in(0x57);
    EXPECT_TRUE(all_pixels(cell_x(0), cell_y(0), 14, 2, described().hires_on))
        << "hi-res page 1 too";
}

}  // namespace
