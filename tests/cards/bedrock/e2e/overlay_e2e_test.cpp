// The language card and the firmware card inside the real host with the real
// processor: their override hooks lay RAM and ROM over $D000-$FFFF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_run.h"

namespace {

TEST(OverlayMachine, LanguageCardAndFirmwareCardOverTheRom) {
    for (const std::string &cpu : card_test::processors()) {
        SCOPED_TRACE(cpu);
        card_test::TempWorkDir dir;
        std::vector<uint8_t> card_rom(12288);
        for (std::size_t i = 0; i < card_rom.size(); ++i)
            card_rom[i] = static_cast<uint8_t>(i / 7 + 1);
        card_test::write_file("card.rom", card_rom);
        card_test::MachineRun run =
            card_test::run_machine("[SlotCards]\nSlot0=" CARD_E2E_ANNEX "\nSlot4=" CARD_E2E_BEDROCK
                                   "\n[bedrock]\nRomFilename=card.rom\n",
                                   CARD_E2E_OVERLAY_ROM, cpu);
        ASSERT_EQ(run.exit_status, 0) << run.output;
        ASSERT_TRUE(run.finished()) << run.output;
        EXPECT_NE(run.output.find("bedrock: Initialized with firmware file 'card.rom'"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.memory[0x0F00], 0xD8);  // the system ROM's first byte, CLD
        EXPECT_EQ(run.memory[0x0F01], 0xA9);
        EXPECT_EQ(run.memory[0x0F02], 0x60);
        EXPECT_EQ(run.memory[0x0F03], 0xA9);
        EXPECT_EQ(run.memory[0x0F04], 0x77);
        EXPECT_EQ(run.memory[0x0F05], card_rom[0x1000]);
        EXPECT_EQ(run.memory[0x0F06], 0x00);  // the system ROM has nothing at $E000
    }
}

}  // namespace
