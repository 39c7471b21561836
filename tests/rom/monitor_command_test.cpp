// The monitor's command line and the machine's start: the ROM is reset on a
// real CPU module, finds no card to start from and reads commands typed on
// the test machine's keyboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "flat_machine.h"

namespace rom_test {
namespace {

struct Model {
    const char *name;
    const char *cpu;
    const char *rom;
    const char *banner;
};
void PrintTo(const Model &model, std::ostream *out) { *out << model.name; }

const Model kModels[] = {
    {"IIPlus", TESSARY_MODULE_DIR "/cpu6502.so", TESSARY_MODULE_DIR "/tessary-iiplus.rom",
     "TESSARY II PLUS"},
    {"IIe", TESSARY_MODULE_DIR "/cpu65c02.so", TESSARY_MODULE_DIR "/tessary-iie.rom",
     "TESSARY IIE"},
};

class Monitor : public ::testing::TestWithParam<Model> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(GetParam().cpu))
            GTEST_SKIP() << GetParam().cpu << " not built";
        machine = std::make_unique<FlatMachine>(GetParam().cpu, GetParam().rom);
        ASSERT_EQ(machine->error(), "");
    }
    void type(const std::string &keys) {
        for (char c : keys) machine->keys.push_back(static_cast<uint8_t>(c == '\n' ? '\r' : c));
    }
    bool screen_has_row(const std::string &start) const {
        for (int r = 0; r < 24; ++r)
            if (machine->screen_row(r).rfind(start, 0) == 0) return true;
        return false;
    }
    std::unique_ptr<FlatMachine> machine;
};

TEST_P(Monitor, PowerUpShowsTheBannerAndThePrompt) {
    ASSERT_TRUE(machine->reset_and_run());
    EXPECT_EQ(machine->screen_row(0).substr(0, std::string(GetParam().banner).size()),
              GetParam().banner);
    EXPECT_TRUE(screen_has_row("*")) << machine->screen_text();
    const uint8_t *m = machine->memory;
    EXPECT_EQ(m[0x36] | m[0x37] << 8, 0xFDF0) << "output hook on COUT1";
    EXPECT_EQ(m[0x38] | m[0x39] << 8, 0xFD1B) << "input hook on KEYIN";
    EXPECT_EQ(m[0x3F4], m[0x3F3] ^ 0xA5) << "power-up byte";
    EXPECT_EQ(m[0x33], '*' | 0x80) << "prompt";
    EXPECT_EQ(m[0x32], 0xFF) << "normal text";
    EXPECT_EQ(m[0x20], 0);
    EXPECT_EQ(m[0x21], 40);
    EXPECT_EQ(m[0x22], 0);
    EXPECT_EQ(m[0x23], 24);
    EXPECT_EQ(m[0x3F8], 0x4C) << "Ctrl-Y vector is a JMP";
    EXPECT_EQ(m[0x3FB], 0x4C) << "NMI vector is a JMP";
}

TEST_P(Monitor, ResetSetsTheSwitches) {
    ASSERT_TRUE(machine->reset_and_run());
    const auto &touched = machine->io_touched;
    EXPECT_TRUE(touched.count(0xC051)) << "text mode";
    EXPECT_TRUE(touched.count(0xC054)) << "display page 1";
    EXPECT_TRUE(touched.count(0xC010)) << "keyboard strobe cleared";
    const bool iie = std::string(GetParam().name) == "IIe";
    // Written: 80STORE, RAMRD, RAMWRT, INTCXROM, ALTZP, SLOTC3ROM, 80COL and
    // ALTCHARSET off; read: the language card back on ROM.
    for (uint16_t a : {0xC000, 0xC002, 0xC004, 0xC006, 0xC008, 0xC00A, 0xC00C, 0xC00E})
        EXPECT_EQ(machine->io_written.count(a), iie ? 1u : 0u) << std::hex << a;
    EXPECT_EQ(touched.count(0xC082), iie ? 1u : 0u);
    // A II Plus may have a language or firmware card in slot 0; the reset
    // must not switch it.
    if (!iie) {
        for (uint16_t a = 0xC080; a <= 0xC08F; ++a)
            EXPECT_EQ(touched.count(a), 0u) << std::hex << a;
    }
}

TEST_P(Monitor, ResetAfterPowerUpKeepsMemoryAndScreen) {
    ASSERT_TRUE(machine->reset_and_run());
    machine->memory[0x0300] = 0x5A;
    machine->memory[0x0400 + 5 * 0x80 + 10] = 'Q' | 0x80;  // row 5, column 10
    ASSERT_TRUE(machine->reset_and_run());
    EXPECT_EQ(machine->memory[0x0300], 0x5A);
    // The prompt's new line on the bottom row scrolls the screen up by one.
    EXPECT_EQ(machine->screen_row(4)[10], 'Q') << "the screen is not cleared";
    EXPECT_EQ(machine->screen_row(23).substr(0, 1), "*") << "the prompt on the bottom row";
}

struct CommandCase {
    const char *name;
    std::string keys;
    std::vector<std::string> rows;  // each must start a screen row
};

TEST_P(Monitor, Commands) {
    const CommandCase cases[] = {
        {"store and show a range", "300:A9 C1 20 ED FD 60\n300.305\n", {"0300- A9 C1 20 ED FD 60"}},
        {"show one byte, lower case", "300:a9\n300\n", {"0300- A9"}},
        {"return shows the rest of the line",
         "300:1 2 3 4 5 6 7 8 9\n300\n\n",
         {"0300- 01", "0301- 02 03 04 05 06 07 08"}},
        {"go, and RTS comes back", "300:A9 C1 20 ED FD 60\n300G\n", {"A ", "*"}},
        {"list",
         "300:A9 C1 20 ED FD 60\n300L\n",
         {"0300-  A9 C1     LDA #$C1", "0302-  20 ED FD  JSR $FDED", "0305-  60        RTS"}},
        {"list shows branch targets",
         "310:D0 FE 90 03\n310L\n",
         {"0310-  D0 FE     BNE $0310", "0312-  90 03     BCC $0317"}},
        {"list shows addressing modes",
         "320:B1 3C 6C 36 00 96 10 BD 00 C0 A1 42 0A\n320L\n",
         {"0320-  B1 3C     LDA ($3C),Y", "0322-  6C 36 00  JMP ($0036)",
          "0325-  96 10     STX $10,Y", "0327-  BD 00 C0  LDA $C000,X",
          "032A-  A1 42     LDA ($42,X)", "032C-  0A        ASL"}},
        {"move", "300:11 22 33\n310<300.302M\n310.312\n", {"0310- 11 22 33"}},
        {"verify lists differences",
         "300:11 22 33\n310:11 99 33\n310<300.302V\n",
         {"0301-22 (99)"}},
        {"an unknown command", "Q\n", {"ERR"}},
        {"registers", "\x05\n", {"A="}},
        {"BRK stops in the monitor", "300:00\n300G\n", {"0300-A="}},
    };
    for (const auto &c : cases) {
        machine = std::make_unique<FlatMachine>(GetParam().cpu, GetParam().rom);
        type(c.keys);
        ASSERT_TRUE(machine->reset_and_run()) << c.name;
        for (const auto &row : c.rows)
            EXPECT_TRUE(screen_has_row(row)) << c.name << ": no row " << row << "\n"
                                             << machine->screen_text();
    }
}

TEST_P(Monitor, MoveCopiesTheBytes) {
    type("300:11 22 33\n310<300.302M\n");
    ASSERT_TRUE(machine->reset_and_run());
    EXPECT_EQ(machine->memory[0x310], 0x11);
    EXPECT_EQ(machine->memory[0x311], 0x22);
    EXPECT_EQ(machine->memory[0x312], 0x33);
    EXPECT_EQ(machine->memory[0x313], 0x00) << "nothing past the range";
}

INSTANTIATE_TEST_SUITE_P(Models, Monitor, ::testing::ValuesIn(kModels),
                         [](const auto &info) { return std::string(info.param.name); });

// Starting from a card: only the II Plus test machine has RAM where the slot
// ROMs are, so a fake card can be put there.
class BootScan : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kModels[0].cpu)) GTEST_SKIP() << "cpu6502 not built";
        machine = std::make_unique<FlatMachine>(kModels[0].cpu, kModels[0].rom);
        ASSERT_EQ(machine->error(), "");
    }
    // A card ROM at $Cs00 with the boot ROM's bytes at $Cs01/$Cs03/$Cs05 and
    // `id7` at $Cs07; entered, it leaves its slot in $07 and stops.
    void card(int slot, uint8_t id5, uint8_t id7 = 0x3C) {
        machine->poke(static_cast<uint16_t>(0xC000 + slot * 0x100),
                      {0xA2, 0x20, 0xA0, 0x00, 0xA2, id5, 0xA2, id7, 0xA9,
                       static_cast<uint8_t>(slot), 0x85, 0x07, 0x8D, 0xF1, 0xC0});
    }
    std::unique_ptr<FlatMachine> machine;
};

TEST_F(BootScan, TheHighestBootableSlotStarts) {
    card(7, 0x04);  // not a boot ROM: $C705 is not 3
    card(6, 0x03);
    card(5, 0x03);
    ASSERT_TRUE(machine->reset_and_run());
    EXPECT_EQ(machine->memory[0x07], 6);
}

TEST_F(BootScan, ABlockDeviceStartsWhateverItsFourthByte) {
    card(7, 0x03, 0x00);
    ASSERT_TRUE(machine->reset_and_run());
    EXPECT_EQ(machine->memory[0x07], 7);
}

TEST_F(BootScan, SlotCommandStartsACard) {
    ASSERT_TRUE(machine->reset_and_run());  // no card: the monitor
    EXPECT_EQ(machine->memory[0x07], 0);
    card(4, 0x03);
    for (char c : std::string("4P\r")) machine->keys.push_back(static_cast<uint8_t>(c));
    ASSERT_TRUE(machine->reset_and_run());  // a warm reset does not scan the slots
    EXPECT_EQ(machine->memory[0x07], 4);
}

}  // namespace
}  // namespace rom_test
