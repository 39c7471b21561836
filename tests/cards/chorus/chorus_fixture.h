// A small host for the sound card: a processor clock the test moves by hand,
// the host services record the card is handed, and a record of every IRQ
// line change and sound event the card reports. The card sits in slot 4.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "card_test_files.h"
#include "chorus_card.h"

namespace chorus_test {

inline constexpr int kSlot = 4;
inline constexpr double kClockHz = 1020484.0;  // the machine's processor clock
inline constexpr int kStep = 65;               // cycles between the host's loop calls

struct SoundEvent {
    uint32_t cycle;
    int source, left, right;
};

struct IrqCall {
    uint32_t cycle;
    int source, level;
};

// What the fake host saw; cleared by each test's set-up.
struct HostRecord {
    uint32_t clock = 0;
    std::vector<SoundEvent> sound;
    std::vector<IrqCall> irq;
    bool irq_line = false;
};
extern HostRecord host;
extern const TessaryHostServices kServices;

class ChorusTest : public ::testing::Test {
protected:
    void SetUp() override { start(""); }
    void TearDown() override {
        if (started_) chorus_deinit();
    }
    // Power on with these lines in the card's settings section, in slot `slot`.
    void start(const std::string &settings, int slot = kSlot);
    void stop();

    // Register access at the present cycle.
    void write(int address, int value) { chorus_write256(address, value); }
    int read(int address) { return chorus_read256(address); }
    // Moves the clock on as the host does: a loop call every 65 cycles
    // (`step`), acknowledging a raised IRQ by reading T1C-L of both VIAs if asked.
    void run(uint32_t cycles, uint32_t step = kStep, bool acknowledge = false);

    int via_base(int chip) const { return 0xC000 + 0x100 * slot_ + 0x80 * chip; }
    // A register write or read of a sound chip, as music players do it
    // through the VIA's ports.
    void chip_write(int chip, int reg, int value);
    int chip_read(int chip, int reg);

    // The level of one side (0 left, 1 right) at `cycle`, from the events.
    int level_at(int side, uint32_t cycle) const;
    // Cycles at which a side's level went up, between `from` and `to`.
    std::vector<uint32_t> rising_edges(int side, uint32_t from, uint32_t to) const;
    // Cycles at which a side's level changed.
    std::vector<uint32_t> changes(int side, uint32_t from, uint32_t to) const;

    card_test::TempWorkDir dir;
    int slot_ = kSlot;
    bool started_ = false;
};

}  // namespace chorus_test
