// The mass storage card's slot ROM on the real processor inside the real
// host: booting block 0, the ProDOS driver entry, and booting from a unit
// without a readable block 0.
#include <gtest/gtest.h>

#include <cstring>

#include "machine_run.h"

namespace {

using card_test::read_file;
using card_test::write_file;

struct DriverResult {
    bool carry;
    int a, x, y;
};

DriverResult result(const card_test::MachineRun &run, int n) {
    const uint8_t *r = &run.memory[0x0F10 + 4 * n];
    return {r[0] != 0, r[1], r[2], r[3]};
}

std::string boot_rom(int slot) {
    return std::string(CARD_E2E_BOOT_ROM_DIR) + "/boot_slot" + std::to_string(slot) + ".rom";
}

// What the slot ROM showed through COUT.
std::string echoed(const card_test::MachineRun &run) {
    std::string text;
    for (int i = 0; i < run.memory[0x0FFF]; ++i)
        text += static_cast<char>(run.memory[0x1000 + i] & 0x7F);
    return text;
}

// Booted from slots 5 and 6, whose cards also answer ProDOS for another slot
// (1 and 2) as units 2 and 3, and from slot 7. The card is named in slot 3
// as well: one card in two slots, whose second start-up must leave the
// first slot's units open, so the empty image of drive 2 is there to be
// written and is kept.
TEST(MassStorageMachine, BootsBlockZeroAndAnswersTheProdosDriver) {
    for (int slot : {5, 6, 7}) {
        for (const std::string &cpu : card_test::processors()) {
            SCOPED_TRACE(cpu + " slot " + std::to_string(slot));
            card_test::TempWorkDir dir;
            std::string boot = read_file(CARD_E2E_BOOT_BLOCK);
            ASSERT_EQ(boot.size(), 512u);
            std::vector<uint8_t> image(4 * 512);
            std::memcpy(image.data(), boot.data(), 512);
            for (int i = 0; i < 512; ++i) image[512 + i] = static_cast<uint8_t>(i * 5 + 1);
            for (int i = 0; i < 512; ++i) image[1536 + i] = 0x33;
            write_file("boot.hdv", image);
            write_file("empty.hdv", "");

            card_test::MachineRun run = card_test::run_machine(
                "[SlotCards]\nSlot3=" CARD_E2E_CISTERN "\nSlot" + std::to_string(slot) +
                    "=" CARD_E2E_CISTERN "\n[cistern]\nDrive1=boot.hdv\nDrive2=empty.hdv\n",
                boot_rom(slot), cpu);
            ASSERT_EQ(run.exit_status, 0) << run.output;
            ASSERT_TRUE(run.finished()) << run.output;

            EXPECT_EQ(0, std::memcmp(&run.memory[0x0800], boot.data(), 512)) << "block 0 at $0800";
            EXPECT_EQ(run.memory[0x0F00], slot * 16) << "X on entry to the boot block";

            struct Expected {
                const char *call;
                bool carry;
                int a;
                int x, y;  // -1: not looked at
            };
            const Expected expected[] = {
                {"STATUS drive 1", false, 0x00, 4, 0},
                {"READ block 1", false, 0x00, -1, 0xEE},
                {"WRITE block 2", false, 0x00, -1, 0xEE},
                {"STATUS mirrored slot (no image)", true, 0x28, -1, 0xEE},
                {"READ mirrored slot (no image)", true, 0x28, -1, 0xEE},
                {"STATUS another slot", true, 0x28, -1, 0xEE},
                {"READ drive 2 (empty)", true, 0x27, -1, 0xEE},
                {"WRITE drive 2", false, 0x00, -1, 0xEE},
                {"READ past the end", true, 0x27, -1, 0xEE},
                {"READ into the card's own registers", true, 0x27, -1, 0xEE},
            };
            for (int n = 0; n < static_cast<int>(std::size(expected)); ++n) {
                SCOPED_TRACE(expected[n].call);
                DriverResult r = result(run, n);
                EXPECT_EQ(r.carry, expected[n].carry);
                EXPECT_EQ(r.a, expected[n].a);
                if (expected[n].x >= 0) {
                    EXPECT_EQ(r.x, expected[n].x);
                }
                if (expected[n].y >= 0) {
                    EXPECT_EQ(r.y, expected[n].y);
                }
            }
            EXPECT_EQ(0, std::memcmp(&run.memory[0x3000], &image[512], 512));
            std::string on_disk = read_file("boot.hdv");
            ASSERT_EQ(on_disk.size(), 4u * 512);
            EXPECT_EQ(0, std::memcmp(on_disk.data(), image.data(), 1024))
                << "blocks 0 and 1 untouched";
            EXPECT_EQ(0, std::memcmp(on_disk.data() + 1024, &image[512], 512))
                << "block 2 after WRITE";
            EXPECT_EQ(0, std::memcmp(on_disk.data() + 1536, &image[1536], 512))
                << "block 3 untouched";
            std::string drive2 = read_file("empty.hdv");
            ASSERT_EQ(drive2.size(), 3u * 512) << "drive 2 after its WRITE of block 2";
            EXPECT_EQ(drive2.substr(0, 1024), std::string(1024, '\0'));
            EXPECT_EQ(0, std::memcmp(drive2.data() + 1024, &image[512], 512));
        }
    }
}

// A unit whose block 0 cannot be read (no image, an empty one) does not
// start the machine: the card says so and goes on with the boot scan at
// the next slot down, and ends in the monitor when no card there boots.
TEST(MassStorageMachine, WithoutABootBlockTheScanGoesOn) {
    struct Case {
        const char *what;
        const char *drive1;
        bool boot_card_in_slot4;
        int reached;  // $C4: the card in slot 4 started; $4D: the monitor
    };
    const Case cases[] = {
        {"no image, a boot card below", "missing.hdv", true, 0xC4},
        {"an empty image, nothing below", "empty.hdv", false, 0x4D},
    };
    for (const Case &c : cases) {
        for (const std::string &cpu : card_test::processors()) {
            SCOPED_TRACE(cpu + ": " + c.what);
            card_test::TempWorkDir dir;
            write_file("empty.hdv", "");
            write_file("b.hdv", std::vector<uint8_t>(512, 0x60));
            std::string slots = "[SlotCards]\nSlot7=" CARD_E2E_CISTERN "\n";
            if (c.boot_card_in_slot4) slots += "Slot4=" CARD_E2E_FIXTURE_BOOT "\n";
            card_test::MachineRun run = card_test::run_machine(
                slots + "[cistern]\nDrive1=" + c.drive1 + "\nDrive2=b.hdv\n", boot_rom(7), cpu);
            ASSERT_EQ(run.exit_status, 0) << run.output;
            ASSERT_TRUE(run.finished()) << run.output;
            EXPECT_EQ(run.memory[0x0FFC], c.reached);
            EXPECT_EQ(echoed(run), "NO BOOT\r");
            EXPECT_FALSE(card_test::exists("missing.hdv"));  // images are never created
            EXPECT_EQ(read_file("b.hdv"), std::string(512, 0x60));
        }
    }
}

}  // namespace
