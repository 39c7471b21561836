// The card as the host meets it: the sound chips' bus through the VIA ports,
// the slot it learns, its settings and its save state.
#include <cstring>

#include "chorus_fixture.h"

namespace chorus_test {
namespace {

using CardTest = ChorusTest;

// Register values go in through the write state and come back through the
// read state, each with only the bits the chip keeps.
TEST_F(CardTest, ChipRegistersReadBackThroughTheBus) {
    struct Case {
        int reg, written, read;
    };
    const Case cases[] = {
        {0, 0xA5, 0xA5},  {1, 0xFF, 0x0F},  {5, 0xF3, 0x03},  {6, 0xFF, 0x1F},
        {7, 0x09, 0x09},  {8, 0xFF, 0x1F},  {10, 0x35, 0x15}, {11, 0x5A, 0x5A},
        {12, 0xC3, 0xC3}, {13, 0xFF, 0x0F}, {14, 0x12, 0xFF},  // I/O port A is an input while mixer
                                                               // bit 6 is clear: nothing drives it
    };
    for (int chip = 0; chip < 2; ++chip) {
        for (const Case &c : cases) {
            SCOPED_TRACE("chip " + std::to_string(chip) + " register " + std::to_string(c.reg));
            chip_write(chip, c.reg, c.written);
            EXPECT_EQ(chip_read(chip, c.reg), c.read);
        }
        chip_write(chip, 7, 0x40);  // port A an output: it keeps what was written
        chip_write(chip, 14, 0x12);
        EXPECT_EQ(chip_read(chip, 14), 0x12);
    }
}

TEST_F(CardTest, EachViaDrivesItsOwnChip) {
    chip_write(0, 0, 0x11);
    chip_write(1, 0, 0x22);
    EXPECT_EQ(chip_read(0, 0), 0x11);
    EXPECT_EQ(chip_read(1, 0), 0x22);
}

// The control lines in port B: RESET low clears every register; an address
// of 16 or more deselects the chip; an inactive bus changes nothing.
TEST_F(CardTest, ControlLinesResetDeselectAndIdle) {
    const int orb = via_base(0), ora = via_base(0) + 1;
    chip_write(0, 0, 0x55);
    chip_write(0, 8, 0x0F);
    write(orb, 0x00);  // RESET low
    write(orb, 0x04);
    EXPECT_EQ(chip_read(0, 0), 0);
    EXPECT_EQ(chip_read(0, 8), 0);

    chip_write(0, 0, 0x55);
    chip_write(0, 0x10, 0x77);  // latched 16: the write goes nowhere
    EXPECT_EQ(chip_read(0, 0), 0x55);
    EXPECT_EQ(chip_read(0, 0x10), 0xFF);

    chip_write(0, 3, 0x01);  // leaves register 3 latched
    write(ora, 0x0C);        // data changes while the bus is inactive
    write(orb, 0x04);
    EXPECT_EQ(chip_read(0, 3), 0x01);
}

// Only $Cn00-$Cn0F and $Cn80-$Cn8F answer; the rest of the page, the slot's
// I/O addresses and $C800 read $FF and ignore writes.
TEST_F(CardTest, OnlyTheTwoViaWindowsAnswer) {
    write(via_base(0) + 3, 0x5A);  // DDRA
    write(via_base(1) + 3, 0xA5);
    for (int address : {0xC410, 0xC443, 0xC47F, 0xC490, 0xC4FF}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(read(address), 0xFF);
        write(address, 0x00);
        write(address & 0xFFF3, 0x00);  // the same register number in a mirror position
    }
    EXPECT_EQ(read(via_base(0) + 3), 0x5A);
    EXPECT_EQ(read(via_base(1) + 3), 0xA5);
    EXPECT_EQ(chorus_read16(0xC0C3), 0xFF);
    EXPECT_EQ(chorus_read2048(0x123), 0xFF);
    EXPECT_LT(static_cast<int16_t>(chorus_override_rd(0xC403)), 0);
    EXPECT_NE(chorus_override_wr(0xC403, 0) & 0xFFFF, 0);
}

// The card learns its slot from the page it is called in and names it as
// the source of its interrupts and its sound.
TEST_F(CardTest, SourceIsTheSlotOfTheFirstAccess) {
    for (int slot : {2, 5, 7}) {
        SCOPED_TRACE(slot);
        start("", slot);
        write(via_base(1) + 14, 0xA0);
        write(via_base(1) + 8, 10);
        write(via_base(1) + 9, 0);
        chip_write(1, 7, 0x3E);
        chip_write(1, 8, 15);
        run(1000);
        ASSERT_FALSE(host.irq.empty());
        ASSERT_FALSE(host.sound.empty());
        for (const IrqCall &call : host.irq) EXPECT_EQ(call.source, slot);
        for (const SoundEvent &event : host.sound) EXPECT_EQ(event.source, slot);
    }
}

// A machine reset silences both chips, as the player that starts next expects.
TEST_F(CardTest, MachineResetSilencesBothChips) {
    for (int chip = 0; chip < 2; ++chip) {
        chip_write(chip, 0, 0x20);
        chip_write(chip, 8, 15);
        chip_write(chip, 7, 0x3E);
    }
    run(5000);
    ASSERT_FALSE(changes(1, host.clock - 2000, host.clock).empty());
    chorus_reset();
    uint32_t from = host.clock;
    run(20000);
    EXPECT_EQ(level_at(0, from), 0);
    EXPECT_EQ(level_at(1, from), 0);
    EXPECT_TRUE(changes(0, from + 1, host.clock).empty());
    EXPECT_TRUE(changes(1, from + 1, host.clock).empty());
}

TEST_F(CardTest, VolumeSettingScalesTheOutputAndIsWrittenBack) {
    struct Case {
        const char *lines;
        int percent;
        const char *written;
        bool warns;
    };
    const Case cases[] = {
        {"", 100, "Volume=100", false},
        {"Volume=\n", 100, "Volume=100", false},
        {"Volume=50\n", 50, "Volume=50", false},
        {"volume=0\n", 0, "Volume=0", false},
        {"Volume=101\n", 100, "Volume=100", true},
        {"Volume=-5\n", 100, "Volume=100", true},
        {"Volume=loud\n", 100, "Volume=100", true},
    };
    int full = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        testing::internal::CaptureStderr();
        start(c.lines);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find("chorus: Volume=") != std::string::npos, c.warns) << errors;
        chip_write(0, 7, 0x3F);
        for (int channel = 0; channel < 3; ++channel) chip_write(0, 8 + channel, 15);
        run(kStep);
        int level = level_at(0, host.clock);
        if (c.percent == 100) full = level;
        EXPECT_NEAR(level, full * c.percent / 100, 2);
        stop();
        EXPECT_NE(card_test::read_file("tessary.ini").find(c.written), std::string::npos);
    }
}

class StateTest : public ChorusTest {
protected:
    // Both chips busy (tones, noise, a repeating envelope) and T1 of the
    // first VIA interrupting; the run acknowledges every interrupt.
    void play() {
        chip_write(0, 0, 0x7D);
        chip_write(0, 6, 7);
        chip_write(0, 8, 12);
        chip_write(0, 9, 0x10);
        chip_write(0, 11, 3);
        chip_write(0, 13, 0x0E);
        chip_write(0, 7, 0x3C & ~0x10);  // tone A, noise B
        chip_write(1, 4, 0x33);
        chip_write(1, 10, 15);
        chip_write(1, 7, 0x3B);
        write(via_base(0) + 14, 0xC0);
        write(via_base(0) + 11, 0x40);
        write(via_base(0) + 4, 0x21);
        write(via_base(0) + 5, 0x03);
        run(12345, kStep, true);
    }
    std::vector<uint8_t> save() {
        std::vector<uint8_t> blob(static_cast<size_t>(chorus_statesize()));
        EXPECT_EQ(chorus_statesave(blob.data(), static_cast<int>(blob.size())), 0);
        return blob;
    }
};

TEST_F(StateTest, RestoredCardContinuesExactlyAsTheSavedOne) {
    play();
    std::vector<uint8_t> blob = save();
    uint32_t saved_at = host.clock;
    int left = level_at(0, saved_at), right = level_at(1, saved_at);
    host.sound.clear();
    host.irq.clear();
    run(60000, kStep, true);
    std::vector<SoundEvent> sound = host.sound;
    std::vector<IrqCall> irq = host.irq;
    ASSERT_GT(sound.size(), 100u);
    ASSERT_GT(irq.size(), 20u);

    // A freshly started card, as in a new process, restored from the blob.
    start("");
    host.clock = saved_at;
    ASSERT_EQ(chorus_hostservices(&kServices), 0);
    ASSERT_EQ(chorus_stateload(blob.data(), static_cast<int>(blob.size())), 0);
    host.sound.clear();
    host.irq.clear();
    host.irq_line = false;
    run(60000, kStep, true);
    // The restored card first tells the sink the level it was saved at.
    ASSERT_FALSE(host.sound.empty());
    EXPECT_EQ(host.sound.front().left, left);
    EXPECT_EQ(host.sound.front().right, right);
    host.sound.erase(host.sound.begin());
    ASSERT_EQ(host.sound.size(), sound.size());
    for (size_t i = 0; i < sound.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.sound[i].cycle, sound[i].cycle);
        EXPECT_EQ(host.sound[i].left, sound[i].left);
        EXPECT_EQ(host.sound[i].right, sound[i].right);
    }
    ASSERT_EQ(host.irq.size(), irq.size());
    for (size_t i = 0; i < irq.size(); ++i) {
        EXPECT_EQ(host.irq[i].cycle, irq[i].cycle);
        EXPECT_EQ(host.irq[i].level, irq[i].level);
    }
}

TEST_F(StateTest, DamagedOrForeignStateIsRefusedAndChangesNothing) {
    play();
    std::vector<uint8_t> good = save();
    run(777, kStep, true);
    std::vector<uint8_t> before = save();
    struct Case {
        const char *what;
        size_t size;
        int index, value;
    };
    const Case cases[] = {
        {"one byte short", good.size() - 1, -1, 0},
        {"one byte long", good.size() + 1, -1, 0},
        {"another card's tag", good.size(), 0, 'X'},
        {"another version", good.size(), 4, 99},
        {"flags that are not flags", good.size(), -2, 0xFF},
        {"nothing at all", 0, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> blob = good;
        blob.resize(c.size);
        if (c.index >= 0) blob[static_cast<size_t>(c.index)] = static_cast<uint8_t>(c.value);
        if (c.index == -2) std::fill(blob.begin() + 6, blob.end(), static_cast<uint8_t>(c.value));
        EXPECT_NE(chorus_stateload(blob.data(), static_cast<int>(blob.size())), 0);
        EXPECT_EQ(save(), before);
    }
    EXPECT_NE(chorus_stateload(nullptr, static_cast<int>(good.size())), 0);
    EXPECT_EQ(chorus_stateload(good.data(), static_cast<int>(good.size())), 0);
}

}  // namespace
}  // namespace chorus_test
