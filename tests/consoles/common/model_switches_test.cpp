// The keyboard latch and the $C0xx switches every console shares.
#include <gtest/gtest.h>

#include "consoles/common/console_switches.h"
#include "consoles/common/keyboard_latch.h"

using namespace console;

namespace {

// The low byte of a $C0xx address, the display switches before the access, and the switches
// expected after it.
struct SwitchCase {
    int low_address;
    DisplaySwitches before;
    DisplaySwitches after;
};

class DisplaySwitchTable : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(DisplaySwitchTable, ReadAndWriteSetTheSwitchAndIieCopiesIt) {
    const SwitchCase &c = GetParam();
    // Each case runs twice, once as a read and once as a write: both kinds of access must set the
    // same switch. With iie at 1, the switches are also copied into MachineState. The latch starts
    // at $C1 to show that it is left unchanged.
    for (bool by_write : {false, true}) {
        DisplaySwitches s = c.before;
        MachineState machine{};
        machine.iie = 1;
        uint8_t latch = 0xC1;
        bool redraw;
        if (by_write) {
            redraw = write_console_switch(s, latch, &machine, c.low_address);
        } else {
            const SwitchAccess a = read_console_switch(s, latch, &machine, c.low_address);
            // A display-switch read gives 0 as its value; only display_switch reports the access.
            EXPECT_EQ(a.value, 0);
            redraw = a.display_switch;
        }
        EXPECT_TRUE(redraw) << "every $C050-$C05F access redraws";
        EXPECT_EQ(s.text, c.after.text);
        EXPECT_EQ(s.mixed, c.after.mixed);
        EXPECT_EQ(s.page2, c.after.page2);
        EXPECT_EQ(s.hires, c.after.hires);
        EXPECT_EQ(machine.text, c.after.text);
        EXPECT_EQ(machine.mixed, c.after.mixed);
        EXPECT_EQ(machine.page2, c.after.page2);
        EXPECT_EQ(machine.hires, c.after.hires);
        EXPECT_EQ(latch, 0xC1) << "the switches leave the latch alone";
    }
}

// Field order is text, mixed, page2, hires. Even addresses start from all and clear one field ($50
// clears text); odd ones start from none and set it ($51 sets text).
constexpr DisplaySwitches none{0, 0, 0, 0};
constexpr DisplaySwitches all{1, 1, 1, 1};

// $58-$5F leave the four switches as they were but still ask for a redraw, like $50-$57.
INSTANTIATE_TEST_SUITE_P(
    C050ToC05F, DisplaySwitchTable,
    ::testing::Values(SwitchCase{0x50, all, {0, 1, 1, 1}}, SwitchCase{0x51, none, {1, 0, 0, 0}},
                      SwitchCase{0x52, all, {1, 0, 1, 1}}, SwitchCase{0x53, none, {0, 1, 0, 0}},
                      SwitchCase{0x54, all, {1, 1, 0, 1}}, SwitchCase{0x55, none, {0, 0, 1, 0}},
                      SwitchCase{0x56, all, {1, 1, 1, 0}}, SwitchCase{0x57, none, {0, 0, 0, 1}},
                      SwitchCase{0x51, all, all},  // already on: still a redraw
                      SwitchCase{0x58, all, all},  // annunciators change nothing here
                      SwitchCase{0x5E, none, none}, SwitchCase{0x5F, all, all}));

// MachineState{} leaves iie at 0, so only s changes, by both a write ($51) and a read ($57).
TEST(DisplaySwitches, IiPlusLeavesMachineStateAlone) {
    DisplaySwitches s{};
    MachineState machine{};
    uint8_t latch = 0;
    write_console_switch(s, latch, &machine, 0x51);
    read_console_switch(s, latch, &machine, 0x57);
    EXPECT_EQ(s.text, 1);
    EXPECT_EQ(s.hires, 1);
    EXPECT_EQ(machine.text, 0);
    EXPECT_EQ(machine.hires, 0);
}

// latch_key(0x41) reads back as $C1, with bit 7 as the strobe. $C010 returns the code with bit 7
// cleared and clears the strobe, so $C000 then reads $41. A null machine is accepted here.
TEST(KeyboardLatch, StrobeClearKeepsTheCode) {
    DisplaySwitches s{};
    uint8_t latch = 0;
    latch_key(latch, 0x41);
    EXPECT_EQ(read_console_switch(s, latch, nullptr, 0x00).value, 0xC1);
    EXPECT_EQ(read_console_switch(s, latch, nullptr, 0x0F).value, 0xC1)
        << "$C000-$C00F all read the latch";
    EXPECT_EQ(read_console_switch(s, latch, nullptr, 0x10).value, 0x41)
        << "$C010 gives the code without strobe";
    EXPECT_EQ(read_console_switch(s, latch, nullptr, 0x00).value, 0x41);
    latch_key(latch, 0x0D);
    // A write to $C01F clears the strobe as well: $8D becomes $0D. The write returns false because
    // it asks for no redraw.
    EXPECT_FALSE(write_console_switch(s, latch, nullptr, 0x1F))
        << "a strobe write is no display access";
    EXPECT_EQ(latch, 0x0D);
}

TEST(KeyboardLatch, OtherAddressesDoNothing) {
    // Outside $C000-$C01F and $C050-$C05F, a read gives 0 and changes nothing: the latch stays at
    // $C1 and all four switches stay at 1.
    for (int a : {0x20, 0x30, 0x3F, 0x40, 0x60, 0x70, 0xFF}) {
        DisplaySwitches s{1, 1, 1, 1};
        uint8_t latch = 0xC1;
        const SwitchAccess r = read_console_switch(s, latch, nullptr, a);
        EXPECT_EQ(r.value, 0) << std::hex << a;
        EXPECT_FALSE(r.display_switch);
        EXPECT_FALSE(write_console_switch(s, latch, nullptr, a));
        EXPECT_EQ(latch, 0xC1);
        EXPECT_EQ(s.text + s.mixed + s.page2 + s.hires, 4);
    }
    // II Plus writes to $C000-$C00F reach the console and do nothing.
    DisplaySwitches s{};
    uint8_t latch = 0xC1;
    // Unlike $C010-$C01F, a write to $C000 does not clear the strobe.
    EXPECT_FALSE(write_console_switch(s, latch, nullptr, 0x00));
    EXPECT_EQ(latch, 0xC1);
}

}  // namespace
