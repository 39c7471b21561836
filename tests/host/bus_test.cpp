// The memory map in both machines: RAM, ROM, the built-in language card,
// the IIe switches and status bytes, the console's and the cards' addresses,
// the override hooks, and what absent devices give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "fake_machine.h"

namespace {

using fake::calls;

// Fixture for every bus test. `start` resets the fake machine as a II Plus or a IIe and fills its
// ROM image. `take_calls` drains the fake's call log, so each check sees only the calls made since
// the previous drain.
class Bus : public testing::Test {
protected:
    // The ROM pattern is i*7+1 cut to a byte, so rom[0] is 1 and rom[1] is 8. A read that lands in
    // ROM can then be told apart from a read of zeroed RAM, as the checks on `memory[0xC000]` and
    // `memory[0xC123]` rely on.
    void start(bool iie) {
        fake::start_machine(iie);
        for (int i = 0; i < TESSARY_ROM_SIZE; ++i)
            host.rom[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    // Returns a copy and then clears the shared log, so a later drain never repeats these entries.
    std::vector<std::string> take_calls() {
        std::vector<std::string> taken = calls;
        calls.clear();
        return taken;
    }
    // Bound to `host.machine` once, so a field set through `m` is the very field the bus reads and
    // writes.
    MachineState &m = host.machine;
};

using Calls = std::vector<std::string>;

// ---- Both machines ----

TEST_F(Bus, IIPlusRamRomAndDroppedRomWrites) {
    start(false);
    // A plain RAM address below the display pages, so the write lands in the image and is not
    // announced to the console.
    memwrite(0x1234, 0xAB);
    EXPECT_EQ(memread(0x1234), 0xAB);
    EXPECT_EQ(host.memory[0x1234], 0xAB);
    // On the II Plus the ROM image starts at $D000. For example $FFFC maps to rom[0xFFFC - 0xD000]
    // = rom[0x2FFC].
    EXPECT_EQ(memread(0xD000), host.rom[0]);
    EXPECT_EQ(memread(0xFFFC), host.rom[0x2FFC]);
    // A write into ROM space must be dropped, leaving the byte ROM gave before.
    memwrite(0xD000, 0x55);
    EXPECT_EQ(memread(0xD000), host.rom[0]);
    // The bank 2 bytes at $C000-$CFFF of the image stay untouched.
    EXPECT_EQ(host.memory[0xC000], 0);
}

TEST_F(Bus, DisplayPagesAreAnnouncedToTheConsole) {
    struct Case {
        int address;
        bool announced;
    };
    // Pairs on each side of the edges of $0400-$0BFF and $2000-$5FFF. Only addresses inside those
    // two ranges are expected to produce a "ttywrite" line on either machine.
    const Case cases[] = {{0x0200, false}, {0x03FF, false}, {0x0400, true},  {0x07FF, true},
                          {0x0800, true},  {0x0BFF, true},  {0x0C00, false}, {0x1FFF, false},
                          {0x2000, true},  {0x3FFF, true},  {0x4000, true},  {0x5FFF, true},
                          {0x6000, false}, {0xBFFF, false}, {0x0100, false}};
    for (bool iie : {false, true}) {
        start(iie);
        for (const Case &c : cases) {
            memwrite(c.address, 0x5A);
            Calls expected;
            if (c.announced) {
                char line[32];
                // The expected log line carries the image address as five hex digits and the value
                // as two, for example "ttywrite 00400 5A".
                std::snprintf(line, sizeof line, "ttywrite %05X 5A", c.address);
                expected.push_back(line);
            }
            EXPECT_EQ(take_calls(), expected) << std::hex << c.address << " iie " << iie;
            // Whether or not the write is announced, the byte must still reach RAM.
            EXPECT_EQ(host.memory[c.address], 0x5A);
        }
    }
}

TEST_F(Bus, ConsoleSwitchesGoToTheConsole) {
    start(false);
    // The console's answer is returned to the processor as is, so each read below must give 0xC1.
    fake::console.ttyin_result = 0xC1;
    EXPECT_EQ(memread(0xC000), 0xC1);
    EXPECT_EQ(memread(0xC010), 0xC1);
    EXPECT_EQ(memread(0xC01F), 0xC1);
    EXPECT_EQ(memread(0xC030), 0xC1);
    EXPECT_EQ(memread(0xC05E), 0xC1);
    memwrite(0xC005, 1);
    memwrite(0xC010, 2);
    memwrite(0xC03F, 3);
    memwrite(0xC050, 4);
    memwrite(0xC05F, 5);
    // Reads are logged with the address's low byte only. Writes carry that byte and the value, in
    // the order they were made.
    EXPECT_EQ(take_calls(),
              (Calls{"ttyin 00", "ttyin 10", "ttyin 1F", "ttyin 30", "ttyin 5E", "ttyout 05 01",
                     "ttyout 10 02", "ttyout 3F 03", "ttyout 50 04", "ttyout 5F 05"}));
}

TEST_F(Bus, AbsentDevicesReadZeroAndIgnoreWrites) {
    // Addresses in otherwise unmapped I/O ranges and in empty slots' registers. Each must read 0,
    // and neither a read nor a write may reach the console or any card.
    const int addresses[] = {0xC020, 0xC02F, 0xC040, 0xC04F, 0xC060, 0xC063, 0xC066, 0xC067,
                             0xC068, 0xC06B, 0xC06E, 0xC06F, 0xC071, 0xC07D, 0xC080, 0xC0F0};
    for (bool iie : {false, true}) {
        start(iie);
        for (int address : addresses) {
            if (iie && address == 0xC080) continue;  // the built-in language card
            EXPECT_EQ(memread(address), 0) << std::hex << address;
            memwrite(address, 0xFF);
        }
        EXPECT_TRUE(take_calls().empty());
    }
    // Only the II Plus is checked here, because on the IIe $C07E/$C07F report IOUDIS and double
    // hi-res.
    start(false);
    EXPECT_EQ(memread(0xC07E), 0);
    EXPECT_EQ(memread(0xC07F), 0);
    // Without owner, $C800-$CFFF reads 0 too.
    EXPECT_EQ(memread(0xC800), 0);
}

TEST_F(Bus, SlotIoGetsTheFullAddressAndItsResultUnchanged) {
    start(false);
    // `prepare` is called after cards are installed and before their results are set, as in every
    // test that uses cards.
    fake::install_card(2);
    fake::prepare();
    fake::cards[2].io_result = 0x1234;
    // Slot 2's registers are $C0A0-$C0AF. The card gets the full address, and its result comes
    // back without being cut to a byte.
    EXPECT_EQ(memread(0xC0A5), 0x1234);
    memwrite(0xC0AF, 7);
    EXPECT_EQ(memread(0xC0B0), 0);  // slot 3 is empty
    EXPECT_EQ(take_calls(), (Calls{"slot2 read16 C0A5", "slot2 write16 C0AF"}));
}

TEST_F(Bus, EmptyRomPageGivesBitSevenOnlyAndClaimsTheExpansionSpace) {
    start(false);
    // An empty slot's ROM page may show bit seven and nothing else, so each read must be 0x00 or
    // 0x80.
    for (int i = 0; i < 64; ++i) {
        int value = memread(0xC500 + i);
        EXPECT_TRUE(value == 0x00 || value == 0x80) << value;
    }
    EXPECT_EQ(host.bus.expansion_rom_owner, 5);
    // With an empty slot as owner, $C800 is expected to read with all of its low byte set.
    EXPECT_EQ(memread(0xC800) & 0xFF, 0xFF);
    memwrite(0xC200, 1);  // a write claims it as well
    EXPECT_EQ(host.bus.expansion_rom_owner, 2);
}

TEST_F(Bus, ExpansionRomFollowsTheLastSlotPageAndReleasesAtCFFF) {
    start(false);
    fake::install_card(6);
    fake::prepare();
    // Bits above the low byte mark which path cuts the result. read256 passes 0x1A5 whole, while
    // read2048 gives only 0xA5.
    fake::cards[6].io_result = 0x1A5;
    EXPECT_EQ(memread(0xC600), 0x1A5);  // read256 passes on unchanged
    EXPECT_EQ(memread(0xC800), 0xA5);   // read2048 gives its low byte
    // The card receives an offset into its 2K space: $C9AB - $C800 = 0x1AB.
    memwrite(0xC9AB, 1);
    // The access to $CFFF still reaches the card at offset 0x7FF, and only then releases the owner
    // to 0.
    EXPECT_EQ(memread(0xCFFF), 0xA5);
    EXPECT_EQ(host.bus.expansion_rom_owner, 0);
    EXPECT_EQ(memread(0xC800), 0);
    // A write to $C6FF claims the space for slot 6 again. The write to $CFFF then reaches the card
    // and releases it, which the log's last entry and the owner check confirm.
    memwrite(0xC6FF, 2);
    memwrite(0xCFFF, 3);
    EXPECT_EQ(host.bus.expansion_rom_owner, 0);
    EXPECT_EQ(take_calls(),
              (Calls{"slot6 read256 C600", "slot6 read2048 000", "slot6 write2048 1AB",
                     "slot6 read2048 7FF", "slot6 write256 C6FF", "slot6 write2048 7FF"}));
}

TEST_F(Bus, OverridesAreAskedFromSlotSevenDownAndTheFirstClaimWins) {
    start(false);
    for (int slot : {0, 3, 7}) {
        fake::install_card(slot);
        fake::cards[slot].log_overrides = true;
    }
    fake::prepare();
    // Only slot 3 claims, over $2000-$2FFF. A read answers with 0x77, and a write result of 0
    // means the write is consumed.
    fake::cards[3].override_first = 0x2000;
    fake::cards[3].override_last = 0x2FFF;
    fake::cards[3].override_rd_result = 0x77;
    fake::cards[3].override_wr_result = 0;
    EXPECT_EQ(memread(0x2000), 0x77);
    memwrite(0x2000, 0x11);
    EXPECT_EQ(host.memory[0x2000], 0);  // consumed
    EXPECT_EQ(take_calls(), (Calls{"slot7 override_rd 2000", "slot3 override_rd 2000",
                                   "slot7 override_wr 2000", "slot3 override_wr 2000"}));
    // Nothing claims $1000, so all three cards are asked in the order 7, 3, 0 before RAM serves
    // the access.
    memread(0x1000);
    EXPECT_EQ(take_calls(), (Calls{"slot7 override_rd 1000", "slot3 override_rd 1000",
                                   "slot0 override_rd 1000"}));
}

TEST_F(Bus, OverrideResultsAreReadAsSixteenBitNumbers) {
    struct Case {
        int read_result;
        int expected_read;  // -1: the access went on to RAM ($42)
        int write_result;
        bool write_consumed;
    };
    // Only the low 16 bits decide. A read is claimed when bit 15 of that half is clear, and the
    // whole result is returned: 0x12340042 has low half 0x0042, so it is claimed and returned
    // unchanged. A write is consumed only when the low half is zero, so 0x10000 and 0x20000 are
    // consumed while 1 is not.
    const Case cases[] = {
        {0x00, 0x00, 0, true},       {0xFF, 0xFF, -1, false},
        {0x0123, 0x0123, 1, false},  {0x7FFF, 0x7FFF, 0x10000, true},
        {0x8000, -1, 0x8000, false}, {0xFFFF, -1, 0xFFFF, false},
        {-1, -1, -2, false},         {0x12340042, 0x12340042, 0x20000, true},
    };
    for (const Case &c : cases) {
        // Each case starts a fresh machine so that a consumed write in one case cannot leak into
        // the next.
        start(false);
        fake::install_card(4);
        fake::prepare();
        fake::cards[4].override_first = 0;
        fake::cards[4].override_last = 0xFFFF;
        fake::cards[4].override_rd_result = c.read_result;
        fake::cards[4].override_wr_result = c.write_result;
        host.memory[0x3000] = 0x42;
        int read = memread(0x3000);
        EXPECT_EQ(read, c.expected_read == -1 ? 0x42 : c.expected_read)
            << std::hex << c.read_result;
        memwrite(0x3000, 0x99);
        EXPECT_EQ(host.memory[0x3000], c.write_consumed ? 0x42 : 0x99)
            << std::hex << c.write_result;
    }
}

// $C0E8/$C0E9 are slot 6's motor-off and motor-on offsets. Pacing must follow them by read or
// write, even though slot 6's override claims and consumes both accesses.
TEST_F(Bus, DiskMotorSwitchesSuspendPacingBeforeAnyCard) {
    for (bool iie : {false, true}) {
        start(iie);
        fake::install_card(6);
        fake::prepare();
        fake::cards[6].override_first = 0xC0E8;
        fake::cards[6].override_last = 0xC0E9;
        fake::cards[6].override_rd_result = 0;
        fake::cards[6].override_wr_result = 0;
        memwrite(0xC0E9, 0);
        EXPECT_TRUE(host.step.pacing_suspended);
        memread(0xC0E8);
        EXPECT_FALSE(host.step.pacing_suspended);
        memread(0xC0E9);
        EXPECT_TRUE(host.step.pacing_suspended);
        memwrite(0xC0E8, 0);
        EXPECT_FALSE(host.step.pacing_suspended);
    }
    // With no card in slot 6 the flag still follows, so this handling does not depend on a card
    // being present.
    start(false);  // slot 6 empty
    memwrite(0xC0E9, 0);
    EXPECT_TRUE(host.step.pacing_suspended);
}

// ---- Apple IIe ----

TEST_F(Bus, IIeSwitchWritesSetMachineStateAndSkipTheCards) {
    start(true);
    fake::install_card(5);
    fake::cards[5].log_overrides = true;
    fake::prepare();
    // The order matches the switch pairs from $C000 upward: an even address turns the field off
    // and the next odd address turns it on.
    std::uint8_t *fields[8] = {&m.store80, &m.ramrd,     &m.ramwrt, &m.intcxrom,
                               &m.altzp,   &m.slotc3rom, &m.col80,  &m.altcharset};
    for (int i = 0; i < 8; ++i) {
        memwrite(0xC001 + 2 * i, 0);
        EXPECT_EQ(*fields[i], SWITCH_ON) << i;
        memwrite(0xC000 + 2 * i, 0xFF);
        EXPECT_EQ(*fields[i], SWITCH_OFF) << i;
    }
    // Each of the 16 writes tells the console with "ttyiie". Slot 5 logs overrides, yet none is
    // asked.
    EXPECT_EQ(take_calls(), Calls(16, "ttyiie"));
}

TEST_F(Bus, IIeStatusBytesCarryTheLastKeyAndOneSwitch) {
    start(true);
    fake::console.ttyin_result = 0xC1;
    // The status byte is the key latch with bit 7 taken from the switch. With the key 0xC1 and
    // bank 1 selected it reads 0x41. Each read also asks the console at offset 00.
    EXPECT_EQ(memread(0xC011), 0x41);  // bank 1
    m.lc_bank2 = SWITCH_ON;
    EXPECT_EQ(memread(0xC011), 0xC1);
    EXPECT_EQ(memread(0xC010), 0x41);  // no status bit of its own
    EXPECT_EQ(take_calls(), (Calls{"ttyin 00", "ttyin 00", "ttyin 10"}));

    struct Case {
        int address;
        std::uint8_t *field;
        std::uint8_t on;
    };
    // The display flags are stored as 1 and the others as 0x80. Either way the status read must
    // show bit 7.
    const Case cases[] = {
        {0xC012, &m.lc_read, 0x80},  {0xC013, &m.ramrd, 0x80}, {0xC014, &m.ramwrt, 0x80},
        {0xC015, &m.intcxrom, 0x80}, {0xC016, &m.altzp, 0x80}, {0xC017, &m.slotc3rom, 0x80},
        {0xC018, &m.store80, 0x80},  {0xC01A, &m.text, 1},     {0xC01B, &m.mixed, 1},
        {0xC01C, &m.page2, 1},       {0xC01D, &m.hires, 1},    {0xC01E, &m.altcharset, 0x80},
        {0xC01F, &m.col80, 0x80}};
    fake::console.ttyin_result = 0x05;
    for (const Case &c : cases) {
        *c.field = 0;
        EXPECT_EQ(memread(c.address), 0x05) << std::hex << c.address;
        *c.field = c.on;
        EXPECT_EQ(memread(c.address), 0x85) << std::hex << c.address;
        *c.field = 0;
    }
    // $C019 is expected to set bit 7 at scanline 191 and clear it at scanlines 192 and 261.
    host.step.scanline = 191;
    EXPECT_EQ(memread(0xC019), 0x85);
    host.step.scanline = 192;
    EXPECT_EQ(memread(0xC019), 0x05);
    host.step.scanline = 261;
    EXPECT_EQ(memread(0xC019), 0x05);
}

TEST_F(Bus, IIeBuiltInLanguageCardSwitches) {
    start(true);
    // Bit 3 of the offset picks the bank: 0-7 select bank 2 and 8-15 select bank 1. Offsets whose
    // low two bits are 0 or 3 read RAM, and those whose low two bits are 1 or 3 enable writes.
    const int expected[16][3] = {// bank2, read, write
                                 {1, 1, 0}, {1, 0, 1}, {1, 0, 0}, {1, 1, 1}, {1, 1, 0}, {1, 0, 1},
                                 {1, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 1, 1},
                                 {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 1, 1}};
    for (int low = 0; low < 16; ++low) {
        for (bool by_write : {false, true}) {
            // All three flags start opposite to the expected bank, so each access must write the
            // bank flag and cannot just leave it as it was.
            m.lc_bank2 = m.lc_read = m.lc_write = 0x80 ^ (expected[low][0] ? 0x80 : 0);
            if (by_write)
                memwrite(0xC080 + low, 0x12);
            else
                EXPECT_EQ(memread(0xC080 + low), 0);
            EXPECT_EQ(m.lc_bank2, expected[low][0] ? 0x80 : 0) << low;
            EXPECT_EQ(m.lc_read, expected[low][1] ? 0x80 : 0) << low;
            EXPECT_EQ(m.lc_write, expected[low][2] ? 0x80 : 0) << low;
        }
    }
}

TEST_F(Bus, IIeLanguageCardRamSitsInTheImage) {
    start(true);
    // On the IIe the ROM image starts at $C000, so $D123 reads rom[0x1123].
    EXPECT_EQ(memread(0xD123), host.rom[0x1123]);  // ROM at first
    memwrite(0xD123, 0x77);                        // write-protected
    EXPECT_EQ(host.memory[0xC123], 0);
    // $C083 selects bank 2 with RAM reads and writes on.
    EXPECT_EQ(memread(0xC083), 0);
    memwrite(0xD123, 0x55);
    EXPECT_EQ(host.memory[0xC123], 0x55);  // bank 2 at address - $1000
    EXPECT_EQ(memread(0xD123), 0x55);
    // $C08B selects bank 1, keeping reads and writes on.
    memread(0xC08B);
    host.memory[0xD123] = 0x66;
    EXPECT_EQ(memread(0xD123), 0x66);  // bank 1 at the address itself
    // $E000-$FFFF is not banked and is stored at its own address.
    memwrite(0xE000, 0x44);
    EXPECT_EQ(host.memory[0xE000], 0x44);
    memwrite(0xC009, 0);  // ALTZP: the auxiliary half
    memread(0xC083);
    memwrite(0xD123, 0x33);
    // With ALTZP on, the bank 2 byte lands at 0x10000 + $D123 - $1000 = 0x1C123.
    EXPECT_EQ(host.memory[0x1C123], 0x33);
    EXPECT_EQ(memread(0xD123), 0x33);
    // $C082 brings ROM back for reads and turns writes off. The RAM contents stay, so a later
    // switch to RAM finds them.
    memread(0xC082);  // ROM again, RAM kept
    EXPECT_EQ(memread(0xD123), host.rom[0x1123]);
}

TEST_F(Bus, IIeAuxiliaryMemorySwitches) {
    start(true);
    memwrite(0xC005, 0);  // RAMWRT
    memwrite(0x0300, 0x11);
    memwrite(0x0800, 0x22);
    // With RAMWRT on, writes land in the auxiliary half at +0x10000, for example $0300 at 0x10300.
    EXPECT_EQ(host.memory[0x10300], 0x11);
    EXPECT_EQ(host.memory[0x10800], 0x22);
    EXPECT_EQ(memread(0x0300), 0);  // reads still main
    memwrite(0xC003, 0);            // RAMRD
    EXPECT_EQ(memread(0x0300), 0x11);
    memwrite(0x0010, 0x33);  // zero page follows ALTZP only
    EXPECT_EQ(host.memory[0x0010], 0x33);
    memwrite(0xC009, 0);
    memwrite(0x01FF, 0x44);
    EXPECT_EQ(host.memory[0x101FF], 0x44);
    EXPECT_EQ(memread(0x01FF), 0x44);
    // Only the text page 2 write is announced, and with its auxiliary image address. Each of the
    // three switch writes gives one "ttyiie".
    EXPECT_EQ(take_calls(), (Calls{"ttyiie", "ttywrite 10800 22", "ttyiie", "ttyiie"}));
}

TEST_F(Bus, IIe80StoreMapsDisplayPageOneByPage2) {
    start(true);
    memwrite(0xC001, 0);  // 80STORE
    memwrite(0xC005, 0);  // RAMWRT, which page 1 ignores under 80STORE
    take_calls();
    // PAGE2 is set directly on the state rather than through its switch, so no "ttyiie" appears in
    // the log.
    m.page2 = 1;
    memwrite(0x0400, 0xC1);
    m.page2 = 0;
    memwrite(0x0400, 0xC2);
    // Under 80STORE, PAGE2 alone picks the half for text page 1, even though RAMWRT is on.
    EXPECT_EQ(host.memory[0x10400], 0xC1);
    EXPECT_EQ(host.memory[0x0400], 0xC2);
    EXPECT_EQ(take_calls(), (Calls{"ttywrite 10400 C1", "ttywrite 00400 C2"}));
    // Hi-res page 1 follows PAGE2 only while HIRES is on; else RAMWRT, unannounced.
    m.hires = 1;
    m.page2 = 1;
    memwrite(0x2000, 0xD1);
    EXPECT_EQ(host.memory[0x12000], 0xD1);
    EXPECT_EQ(memread(0x2000), 0xD1);
    m.hires = 0;
    m.page2 = 0;
    memwrite(0x2001, 0xD2);
    EXPECT_EQ(host.memory[0x12001], 0xD2);
    // Page 2 of text follows RAMWRT and is announced.
    memwrite(0x0800, 0xE1);
    EXPECT_EQ(take_calls(), (Calls{"ttywrite 12000 D1", "ttywrite 10800 E1"}));
    m.page2 = 1;
    // Reads of text page 1 follow PAGE2 as well, while RAMRD is off.
    EXPECT_EQ(memread(0x0400), 0xC1);
    m.page2 = 0;
    EXPECT_EQ(memread(0x0400), 0xC2);
}

TEST_F(Bus, IIeInternalRom) {
    start(true);
    fake::install_card(3);
    fake::install_card(4);
    fake::prepare();
    fake::cards[4].io_result = 0xAB;
    // $C00B turns SLOTC3ROM on.
    memwrite(0xC00B, 0);  // SLOTC3ROM does not bring the card's page back
    EXPECT_EQ(memread(0xC300), host.rom[0x300]);
    // Reading $C300 hands the expansion space to the internal ROM, and card 3's read2048 is never
    // called.
    EXPECT_EQ(memread(0xC800), host.rom[0x800]);  // owner 3: the internal ROM
    EXPECT_EQ(memread(0xCFFF), host.rom[0xFFF]);
    EXPECT_EQ(host.bus.expansion_rom_owner, 3);  // not released on this path
    // Card 4's page still answers through read256 while INTCXROM is off.
    EXPECT_EQ(memread(0xC400), 0xAB);
    memwrite(0xC007, 0);  // INTCXROM
    EXPECT_EQ(memread(0xC400), host.rom[0x400]);
    EXPECT_EQ(memread(0xCABC), host.rom[0xABC]);
    // The write must reach no card, which the log confirms.
    memwrite(0xCABC, 1);  // held back
    EXPECT_EQ(memread(0xD000), host.rom[0x1000]);
    EXPECT_EQ(take_calls(), (Calls{"ttyiie", "slot4 read256 C400", "ttyiie"}));
}

TEST_F(Bus, IIeDoubleHiresAnnunciatorAndIoudis) {
    start(true);
    // On the IIe a read of $C05E returns 0. It turns double hi-res on and AN3 off, without asking
    // the console.
    EXPECT_EQ(memread(0xC05E), 0);
    EXPECT_EQ(m.dhires, 0x80);
    EXPECT_EQ(m.an3, 0x00);
    memwrite(0xC05F, 0);
    EXPECT_EQ(m.dhires, 0x00);
    EXPECT_EQ(m.an3, 0x80);
    // $C07F shows the double hi-res flag in bit 7, and it is off here.
    EXPECT_EQ(memread(0xC07F), 0x00);
    memwrite(0xC07F, 0);  // IOUDIS on: AN3 stays
    EXPECT_EQ(memread(0xC07E), 0x80);
    // With IOUDIS on, AN3 holds at 0x80. $C07F then reads 0x80, so the write still reached the
    // double hi-res flag.
    memwrite(0xC05E, 0);
    EXPECT_EQ(m.an3, 0x80);
    EXPECT_EQ(memread(0xC07F), 0x80);
    memwrite(0xC07E, 0);
    EXPECT_EQ(memread(0xC07E), 0x00);
    EXPECT_TRUE(take_calls().empty());  // the console never sees these
}

TEST_F(Bus, IIeSlotZeroIsNeverAsked) {
    start(true);
    // Card 1 is installed but not logging, so any log entry could only come from slot 0.
    fake::install_card(0);
    fake::install_card(1);
    fake::cards[0].log_overrides = true;
    fake::prepare();
    memread(0x1000);
    memwrite(0x1000, 1);
    // $C080-$C08F go to the built-in language card, not to slot 0's registers.
    memread(0xC080);
    memwrite(0xC08F, 0);
    EXPECT_TRUE(take_calls().empty());
}

TEST_F(Bus, PushButtonsAndAppleKeys) {
    for (bool iie : {false, true}) {
        start(iie);
        m.open_apple = 0x80;
        // $C069 gives the same answer as $C061. On the II Plus both keys read 0.
        EXPECT_EQ(memread(0xC061), iie ? 0x80 : 0x00);
        EXPECT_EQ(memread(0xC069), iie ? 0x80 : 0x00);
        EXPECT_EQ(memread(0xC062), 0x00);
        m.solid_apple = 0x80;
        EXPECT_EQ(memread(0xC06A), iie ? 0x80 : 0x00);
    }
}

TEST_F(Bus, AddressesAndValuesAreCutToTheirWidth) {
    start(false);
    // Address 0x11234 is cut to 0x1234 and value 0x1AB to 0xAB. On the II Plus this also keeps a
    // stray bit 16 out of the image.
    memwrite(0x11234, 0x1AB);
    EXPECT_EQ(host.memory[0x1234], 0xAB);
    EXPECT_EQ(memread(0x21234), 0xAB);
}

// ---- The peek ----

// Everything a read could change, to compare before and after peeks.
struct Snapshot {
    // Compared byte for byte with memcmp, so any field a peek changes breaks equality.
    MachineState machine;
    int owner;
    bool pacing_suspended;
    // A count of joystick queries, so a peek that queried the joystick would show up.
    int joystick_queries;
    std::vector<std::uint8_t> memory;
    bool operator==(const Snapshot &other) const {
        return std::memcmp(&machine, &other.machine, sizeof machine) == 0 && owner == other.owner &&
               pacing_suspended == other.pacing_suspended &&
               joystick_queries == other.joystick_queries && memory == other.memory;
    }
};

// The whole image is copied, auxiliary half included, so both halves are compared.
Snapshot snapshot() {
    return {host.machine, host.bus.expansion_rom_owner, host.step.pacing_suspended,
            fake::joystick.queries,
            std::vector<std::uint8_t>(host.memory, host.memory + TESSARY_MEMORY_SIZE)};
}

// A different byte at each address of both halves.
void fill_memory() {
    // For example, main $0300 gives 3 and auxiliary 0x10300 gives 3 + 101 = 104. A read from the
    // wrong half is then visible.
    for (int i = 0; i < TESSARY_MEMORY_SIZE; ++i)
        host.memory[i] = static_cast<std::uint8_t>(i * 13 + (i >> 8) + (i >> 16) * 101);
}

TEST_F(Bus, PeekActsOnNothingAnywhere) {
    for (bool iie : {false, true}) {
        for (bool switches_on : {false, true}) {
            start(iie);
            for (int slot : {0, 1, 3, 6}) {
                fake::install_card(slot);
                fake::cards[slot].log_overrides = true;
            }
            fake::prepare();
            fill_memory();
            // The console reads its key through this pointer. It must stay 0xC1, so peeking the
            // strobe at $C010 cannot clear it.
            std::uint8_t latch = 0xC1;
            host.console.ttykey = &latch;
            // Slot 6 owns the expansion space, so $C800-$CFFF peeks go to card 6 and must leave it
            // as owner.
            host.bus.expansion_rom_owner = 6;
            if (switches_on) {
                for (std::uint8_t *field : {&m.store80, &m.ramrd, &m.ramwrt, &m.altzp, &m.intcxrom,
                                            &m.lc_read, &m.lc_write, &m.lc_bank2})
                    *field = SWITCH_ON;
                host.step.pacing_suspended = true;
            }
            Snapshot before = snapshot();
            // Reseeding to 7 makes the next draw equal `expected_random` unless a peek drew a
            // random number in between.
            std::srand(7);
            int expected_random = std::rand();
            std::srand(7);
            for (int address = 0; address <= 0xFFFF; ++address) {
                int value = bus_peek(address);
                EXPECT_TRUE(value >= 0 && value <= 0xFF) << std::hex << address;
            }
            EXPECT_EQ(std::rand(), expected_random);  // no floating-bus draw
            EXPECT_TRUE(snapshot() == before) << "iie " << iie << " on " << switches_on;
            EXPECT_EQ(latch, 0xC1);
            // Only the cards' ROM pages were read.
            for (const std::string &call : take_calls()) {
                EXPECT_TRUE(call.find("read256") != std::string::npos ||
                            call.find("read2048") != std::string::npos)
                    << call;
            }
        }
    }
}

TEST_F(Bus, PeekSeesMemoryAsTheProcessorWould) {
    struct Config {
        bool iie;
        std::uint8_t altzp, ramrd, store80, page2, hires, lc_read, lc_bank2, intcxrom;
    };
    const Config configs[] = {
        {false, 0, 0, 0, 0, 0, 0, 0, 0},
        {true, 0, 0, 0, 0, 0, 0, 0, 0},
        {true, 0x80, 0x80, 0, 0, 0, 0x80, 0x80, 0},
        {true, 0, 0x80, 0x80, 1, 1, 0x80, 0, 0},
        {true, 0x80, 0, 0x80, 0, 1, 0x80, 0x80, 0x80},
        {true, 0, 0, 0x80, 1, 0, 0, 0, 0x80},
    };
    for (const Config &c : configs) {
        start(c.iie);
        // Each card answers with 0x10*slot+1, so the slot that served an address shows in the
        // byte.
        for (int slot = 1; slot < kSlotCount; ++slot) {
            fake::install_card(slot);
            fake::cards[slot].io_result = 0x10 * slot + 1;
        }
        fake::prepare();
        fill_memory();
        m.altzp = c.altzp;
        m.ramrd = c.ramrd;
        m.store80 = c.store80;
        m.page2 = c.page2;
        m.hires = c.hires;
        m.lc_read = c.lc_read;
        m.lc_bank2 = c.lc_bank2;
        m.intcxrom = c.intcxrom;
        host.bus.expansion_rom_owner = 6;
        // Upwards from $C100: a read of a ROM page claims the expansion space
        // for its slot exactly as the processor's fetch before it would.
        for (int address = 0; address <= 0xFFFF; ++address) {
            // A read here acts on the machine, so peek and read would not compare. The next test
            // covers this range.
            if (address >= 0xC000 && address < 0xC100) continue;  // soft switches
            int peeked = bus_peek(address);
            EXPECT_EQ(peeked, memread(address) & 0xFF)
                << std::hex << address << " in configuration " << (&c - configs);
        }
    }
}

TEST_F(Bus, PeekShowsSoftSwitchesAsAReadWouldWithoutActing) {
    std::uint8_t latch = 0;
    struct Case {
        bool iie;
        int address;
        std::function<void()> setup;
        int expected;
    };
    // `latch` is captured by reference, and the loop points `ttykey` at it before each setup runs.
    const Case cases[] = {
        {false, 0xC000, [&] { latch = 0xC1; }, 0xC1},
        {true, 0xC00F, [&] { latch = 0xC1; }, 0xC1},
        {false, 0xC010, [&] { latch = 0xC1; }, 0x41},  // the strobe a read would clear
        {false, 0xC01F, [&] { latch = 0xC1; }, 0x41},
        {true, 0xC010,
         [&] {
             latch = 0xC1;
             m.lc_bank2 = SWITCH_ON;
         },
         0x41},
        {true, 0xC011,
         [&] {
             latch = 0xC1;
             m.lc_bank2 = SWITCH_ON;
         },
         0xC1},
        {true, 0xC01F,
         [&] {
             latch = 0x05;
             m.col80 = SWITCH_ON;
         },
         0x85},
        {true, 0xC019, [&] { host.step.scanline = 100; }, 0x80},
        {false, 0xC000, [&] { host.console.ttykey = nullptr; }, 0x00},  // no console yet
        {true, 0xC07E, [&] { m.ioudis = SWITCH_ON; }, 0x80},
        {true, 0xC07F, [&] { m.dhires = SWITCH_ON; }, 0x80},
        {false, 0xC07F, [&] { m.dhires = SWITCH_ON; }, 0x00},
        {true, 0xC061, [&] { m.open_apple = SWITCH_ON; }, 0x80},
        {true, 0xC06A, [&] { m.solid_apple = SWITCH_ON; }, 0x80},
        {false, 0xC064, [&] { host.gameport.pdlx = 0xFF00; }, 0x80},  // timer running
        {false, 0xC064, [&] { host.gameport.pdlx = 0; }, 0x00},
        {false, 0xC030, [] {}, 0x00},
        {false, 0xC055, [] {}, 0x00},
        {false, 0xC070, [] {}, 0x00},
        {true, 0xC083, [] {}, 0x00},
        {false, 0xC090, [] { fake::cards[1].io_result = 0x42; }, 0x00},  // register not read
        {false, 0xC500, [] {}, 0x00},                                    // empty ROM page
        {false, 0xC800, [] { host.bus.expansion_rom_owner = 0; }, 0x00},
        {false, 0xC800, [] { host.bus.expansion_rom_owner = 5; }, 0xFF},  // empty owner slot
        {false, 0xCFFF,
         [] {
             host.bus.expansion_rom_owner = 1;
             fake::cards[1].io_result = 0x1A5;
         },
         0xA5},
        {true, 0xC800, [] { host.bus.expansion_rom_owner = 3; }, -1},  // the IIe's own: ROM
        // A card's override is not asked: the host's own ROM shows.
        {false, 0xD000,
         [] {
             fake::cards[0].override_first = 0xD000;
             fake::cards[0].override_last = 0xFFFF;
             fake::cards[0].override_rd_result = 0x77;
         },
         -1},
    };
    for (const Case &c : cases) {
        start(c.iie);
        fake::install_card(0);
        fake::install_card(1);
        fake::prepare();
        // Reset for every case, because the previous case's setup may have changed it.
        host.console.ttykey = &latch;
        latch = 0;
        c.setup();
        // Taken after setup, so the peek must leave whatever owner the case chose.
        int owner = host.bus.expansion_rom_owner;
        // -1: the system ROM's byte at the address.
        int expected =
            c.expected >= 0 ? c.expected : host.rom[c.address - (c.iie ? 0xC000 : 0xD000)];
        EXPECT_EQ(bus_peek(c.address), expected) << std::hex << c.address << " iie " << c.iie;
        EXPECT_EQ(host.bus.expansion_rom_owner, owner) << std::hex << c.address;
        // Only read2048 may appear in the log: no register, ROM-page or override call.
        for (const std::string &call : take_calls())
            EXPECT_NE(call.find("read2048"), std::string::npos)
                << call << " at " << std::hex << c.address;
    }
}

}  // namespace
