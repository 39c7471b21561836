// The language card through its exports, on a small bus that asks the card's
// override hooks first and falls back to a ROM, as the host does in II Plus mode.
#include "language_card.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

struct PlusBus {
    int slot = 0;
    std::array<uint8_t, 0x3000> rom{};

    PlusBus() {
        for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(0x5A ^ i);
    }
    bool is_card_io(int address) const {
        return address >= 0xC080 + 16 * slot && address <= 0xC08F + 16 * slot;
    }
    int read(int address) {
        int claimed = static_cast<int16_t>(lcard_override_rd(address) & 0xFFFF);
        if (claimed >= 0) return claimed & 0xFF;
        if (is_card_io(address)) return lcard_read16(address) & 0xFF;
        if (address >= 0xD000) return rom[address - 0xD000];
        return 0;
    }
    void write(int address, int value) {
        if ((lcard_override_wr(address, value) & 0xFFFF) == 0) return;
        if (is_card_io(address)) lcard_write16(address, value);
        // $D000-$FFFF without the card is ROM: the write is lost.
    }
    uint8_t rom_at(int address) const { return rom[address - 0xD000]; }
};

class LanguageCardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(lcard_init(), 0); }
    PlusBus bus;
};

TEST_F(LanguageCardTest, StartsReadingRomWriteProtected) {
    EXPECT_EQ(bus.read(0xD000), bus.rom_at(0xD000));
    bus.write(0xD000, 0x12);
    EXPECT_EQ(bus.read(0xD000), bus.rom_at(0xD000));
    bus.read(0xC080);  // read RAM bank 2: the lost write must not be there
    EXPECT_NE(bus.read(0xD000), 0x12);
}

// Every switch address, read and write alike, sets all three flags at once.
TEST_F(LanguageCardTest, SwitchTableByLowFourBits) {
    struct Case {
        int low;
        bool bank2, reads_ram, writes_ram;
    };
    const Case cases[] = {
        {0x0, true, true, false},  {0x1, true, false, true},   {0x2, true, false, false},
        {0x3, true, true, true},   {0x4, true, true, false},   {0x5, true, false, true},
        {0x6, true, false, false}, {0x7, true, true, true},    {0x8, false, true, false},
        {0x9, false, false, true}, {0xA, false, false, false}, {0xB, false, true, true},
        {0xC, false, true, false}, {0xD, false, false, true},  {0xE, false, false, false},
        {0xF, false, true, true},
    };
    // Distinct markers in bank 2, bank 1 and the common 8K.
    bus.read(0xC083);
    bus.write(0xD010, 0xB2);
    bus.write(0xE010, 0xEE);
    bus.read(0xC08B);
    bus.write(0xD010, 0xB1);
    for (bool by_write : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE("offset " + std::to_string(c.low) + (by_write ? " write" : " read"));
            lcard_reset();
            if (by_write)
                lcard_write16(0xC080 + c.low, 0x00);
            else
                EXPECT_EQ(lcard_read16(0xC080 + c.low), -1);
            int expected_d = c.reads_ram ? (c.bank2 ? 0xB2 : 0xB1) : bus.rom_at(0xD010);
            EXPECT_EQ(bus.read(0xD010), expected_d);
            EXPECT_EQ(bus.read(0xE010), c.reads_ram ? 0xEE : bus.rom_at(0xE010));
            // The write reaches RAM exactly when writing is enabled; look at it
            // afterwards through a read-and-write switch of the same bank.
            bus.write(0xD020, 0x40 + c.low);
            bus.read(c.bank2 ? 0xC083 : 0xC08B);
            bool landed = bus.read(0xD020) == 0x40 + c.low;
            EXPECT_EQ(landed, c.writes_ram);
        }
    }
}

TEST_F(LanguageCardTest, OneOddReadEnablesWriting) {
    bus.read(0xC081);
    bus.write(0xD000, 0xA9);
    EXPECT_EQ(bus.read(0xD000), bus.rom_at(0xD000));
    bus.read(0xC080);
    EXPECT_EQ(bus.read(0xD000), 0xA9);
}

TEST_F(LanguageCardTest, BanksShareTheUpperEightK) {
    bus.read(0xC083);
    bus.write(0xD000, 0xA9);
    bus.write(0xF000, 0x77);
    bus.read(0xC08B);
    bus.write(0xD000, 0x60);
    EXPECT_EQ(bus.read(0xD000), 0x60);
    EXPECT_EQ(bus.read(0xF000), 0x77);
    bus.read(0xC083);
    EXPECT_EQ(bus.read(0xD000), 0xA9);
    EXPECT_EQ(bus.read(0xFFFC), bus.read(0xFFFC));  // stable, from RAM
}

TEST_F(LanguageCardTest, ResetReadsRomButKeepsRam) {
    bus.read(0xC083);
    bus.write(0xDABC, 0x3C);
    bus.write(0xFFFC, 0x00);
    lcard_reset();
    EXPECT_EQ(bus.read(0xDABC), bus.rom_at(0xDABC));
    EXPECT_EQ(bus.read(0xFFFC), bus.rom_at(0xFFFC));
    bus.read(0xC080);
    EXPECT_EQ(bus.read(0xDABC), 0x3C);
}

TEST_F(LanguageCardTest, NeverClaimsBelowD000) {
    bus.read(0xC083);
    for (int address : {0x0000, 0x0800, 0xBFFF, 0xC080, 0xC600, 0xCFFF}) {
        EXPECT_EQ(lcard_override_rd(address), -1) << std::hex << address;
        EXPECT_EQ(lcard_override_wr(address, 1), -1) << std::hex << address;
    }
    EXPECT_EQ(lcard_override_wr(0xD000, 1), 0);
}

TEST_F(LanguageCardTest, AnswersFFOnEveryOtherRange) {
    EXPECT_EQ(lcard_read256(0xC200), -1);
    EXPECT_EQ(lcard_read2048(0), -1);
    EXPECT_EQ(lcard_read16(0xC08F), -1);
}

TEST_F(LanguageCardTest, SlotTwoListensOnlyToItsOwnSwitches) {
    bus.slot = 2;
    bus.read(0xC0A3);
    bus.write(0xD000, 0x11);
    bus.read(0xC08B);  // slot 0's switch: not this card's, the bus never calls it
    EXPECT_EQ(bus.read(0xD000), 0x11);
    bus.read(0xC0AA);
    EXPECT_EQ(bus.read(0xD000), bus.rom_at(0xD000));
}

}  // namespace
