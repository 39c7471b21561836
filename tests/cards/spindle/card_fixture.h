// Drives the Disk ][ card through its exports, in a temporary directory of
// its own that holds the configuration file and the disk images.
#pragma once

#include "temp_dir_fixture.h"

extern "C" {
int brindledisk_init(void);
int brindledisk_deinit(void);
int brindledisk_read16(int address);
int brindledisk_write16(int address, int value);
int brindledisk_read256(int address);
}

namespace spindle_test {

inline constexpr int kSlot = 6;
inline constexpr int kIo = 0xC080 + 16 * kSlot;

enum Switch {
    kPhase0Off = 0x0,
    kPhase0On = 0x1,
    kMotorOff = 0x8,
    kMotorOn = 0x9,
    kDrive1 = 0xA,
    kDrive2 = 0xB,
    kQ6L = 0xC,
    kQ6H = 0xD,
    kQ7L = 0xE,
    kQ7H = 0xF,
};

inline int sw(int offset) { return brindledisk_read16(kIo + offset); }
inline void sw_write(int offset, int value) { brindledisk_write16(kIo + offset, value); }

// The card, started and stopped in a temporary directory of its own.
class CardTest : public TempDirTest {
protected:
    bool card_running = false;

    void TearDown() override {
        stop_card();
        TempDirTest::TearDown();
    }

    // Two standard images, in the configuration file by the given names.
    void two_disks(const std::string &name1 = "one.dsk", const std::string &name2 = "two.dsk") {
        write_file(dir / name1, pattern_image(1));
        write_file(dir / name2, pattern_image(2));
        config("[twindrive]\nDrive1=" + name1 + "\nDrive2=" + name2 + "\n");
    }

    void start_card() {
        ASSERT_EQ(brindledisk_init(), 0);
        card_running = true;
    }
    void stop_card() {
        if (card_running) brindledisk_deinit();
        card_running = false;
    }
};

// Steps the selected drive's head to `halftrack` from `from`, one phase at a
// time, the way disk software moves it.
inline void seek(int from, int to) {
    int at = from;
    while (at != to) {
        int next = at < to ? at + 1 : at - 1;
        sw(2 * (next & 3) + 1);  // pull towards the next half-track
        sw(2 * (at & 3));        // and let go of the present one
        at = next;
    }
    sw(2 * (at & 3));
}

}  // namespace spindle_test

namespace spindle_test {

inline std::vector<uint8_t> read_nibbles_for_test(int count) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(sw(kQ6L)));
    return out;
}

}  // namespace spindle_test
