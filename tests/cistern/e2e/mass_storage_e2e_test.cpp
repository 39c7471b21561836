// The mass storage card's slot ROM on the real processor inside the real
// host: booting block 0 and the ProDOS driver entry.
#include <gtest/gtest.h>

#include <cstring>

#include "machine_run.h"

namespace {

using card_test::read_file;
using card_test::write_file;

// The carry flag and the A, X and Y registers as one driver call left them, read back from the
// machine's memory after the run.
struct DriverResult {
    bool carry;
    int a, x, y;
};

// Reads the n-th four-byte record starting at $0F10, in the order carry, A, X, Y; for example, n =
// 2 reads $0F18 to $0F1B. Any nonzero carry byte counts as set.
DriverResult result(const card_test::MachineRun &run, int n) {
    const uint8_t *r = &run.memory[0x0F10 + 4 * n];
    return {r[0] != 0, r[1], r[2], r[3]};
}

// Booted from slot 5 and from slot 6, the two slots whose cards also answer
// ProDOS for another slot (1 and 2) as units 2 and 3.
TEST(MassStorageMachine, BootsBlockZeroAndAnswersTheProdosDriver) {
  // Each slot is run with every processor that card_test::processors() lists, and each run gets a
  // fresh work directory and image.
  for (int slot : {5, 6}) {
    for (const std::string &cpu : card_test::processors()) {
      SCOPED_TRACE(cpu + " slot " + std::to_string(slot));
      card_test::TempWorkDir dir;
      std::string boot = read_file(CARD_E2E_BOOT_BLOCK);
      ASSERT_EQ(boot.size(), 512u);
      // The image is four blocks. Block 0 is the boot block, block 2 stays zero, and blocks 1 and
      // 3 get the patterns below.
      std::vector<uint8_t> image(4 * 512);
      std::memcpy(image.data(), boot.data(), 512);
      // Byte i of block 1 is i*5+1 cut to a byte, so byte 60 holds 301 & $FF = 45. This is what
      // the READ of block 1 must bring into memory.
      for (int i = 0; i < 512; ++i) image[512 + i] = static_cast<uint8_t>(i * 5 + 1);
      // Block 3 is filled with $33 so that the check at the end can show that no command reached
      // it.
      for (int i = 0; i < 512; ++i) image[1536 + i] = 0x33;
      write_file("boot.hdv", image);

      // The card is placed in the slot under test. Drive2 is /dev/full so that writes to it fail.
      // The boot ROM is chosen to match the slot.
      card_test::MachineRun run = card_test::run_machine(
          "[SlotCards]\nSlot" + std::to_string(slot) + "=" CARD_E2E_CISTERN
          "\n[cistern]\nDrive1=boot.hdv\nDrive2=/dev/full\n",
          std::string(CARD_E2E_BOOT_ROM_DIR) + "/boot_slot" + std::to_string(slot) + ".rom", cpu);
      ASSERT_EQ(run.exit_status, 0) << run.output;
      ASSERT_TRUE(run.finished()) << run.output;

      // Block 0 at $0800, where it changed only the page of its driver call.
      int changed = 0;
      // The loaded block 0 is compared byte by byte with the boot file. Every byte that differs
      // must equal $C0 plus the slot, such as $C6 for slot 6, and exactly one byte may differ.
      for (int i = 0; i < 512; ++i) {
          if (run.memory[0x0800 + i] == static_cast<uint8_t>(boot[i])) continue;
          ++changed;
          EXPECT_EQ(run.memory[0x0800 + i], 0xC0 + slot) << "offset " << i;
      }
      EXPECT_EQ(changed, 1);
      // $0F00 holds the X the boot block received, which is slot*16, for example $60 for slot 6.
      EXPECT_EQ(run.memory[0x0F00], slot * 16) << "X on entry to the boot block";

      struct Expected {
          const char *call;
          bool carry;
          int a;
          int x, y;  // -1: not looked at
      };
      // The nine calls are listed in the order the boot program made them. The record for call n
      // sits at $0F10 + 4n.
      const Expected expected[] = {
          {"STATUS drive 1", false, 0x00, 4, 0},
          {"READ block 1", false, 0x00, -1, 0xEE},
          {"WRITE block 2", false, 0x00, -1, 0xEE},
          {"STATUS mirrored slot", false, 0x00, 0xFF, 0xFF},
          {"READ mirrored slot (no image)", true, 0x28, -1, 0xEE},
          {"STATUS another slot", true, 0x28, -1, 0xEE},
          {"READ drive 2", false, 0x00, -1, 0xEE},
          {"WRITE drive 2 (full)", true, 0x27, -1, 0xEE},
          {"READ past the end", false, 0x00, -1, 0xEE},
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
      // The READ of block 1 left block 1's bytes at $3000. The WRITE of block 2 stored those same
      // bytes, so block 2 on disk must now equal the image's block 1.
      EXPECT_EQ(0, std::memcmp(&run.memory[0x3000], &image[512], 512));
      std::string on_disk = read_file("boot.hdv");
      ASSERT_EQ(on_disk.size(), 4u * 512);
      EXPECT_EQ(0, std::memcmp(on_disk.data() + 1024, &image[512], 512)) << "block 2 after WRITE";
      EXPECT_EQ(0, std::memcmp(on_disk.data() + 1536, &image[1536], 512)) << "block 3 untouched";
      // The failed write to drive 2 must not have removed or replaced /dev/full.
      EXPECT_TRUE(card_test::exists("/dev/full"));
    }
  }
}

}  // namespace
