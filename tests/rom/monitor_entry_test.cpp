// The monitor's entry points, driven by the small programs of probes.s on a
// real CPU module, for both ROM images: the II Plus image with the NMOS 6502
// and the IIe image with the 65C02.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "flat_machine.h"
#include "rom_probes.h"

namespace rom_test {
namespace {

// Each ROM image is paired with the CPU module that runs it. The name labels the test instances.
struct Model {
    const char *name;
    const char *cpu;
    const char *rom;
};
// Lets googletest print a parameter by its name instead of by its bytes.
void PrintTo(const Model &model, std::ostream *out) { *out << model.name; }

const Model kModels[] = {
    {"IIPlus", TESSARY_MODULE_DIR "/cpu6502.so", TESSARY_MODULE_DIR "/tessary-iiplus.rom"},
    {"IIe", TESSARY_MODULE_DIR "/cpu65c02.so", TESSARY_MODULE_DIR "/tessary-iie.rom"},
};

// The probe program goes in at $0800, and its entry points are three bytes apart from there. The
// wait test reads the two bytes after kTimedWait as the address of the code it times.
constexpr uint16_t kProbes = 0x0800;
constexpr uint16_t kOutputHook = 0x0800, kLineInput = 0x0803, kTimedWait = 0x0806,
                   kScreenWriter = 0x0809, kScrollLines = 0x080C, kLowRes = 0x080F,
                   kBytePrinter = 0x0812, kLineOnScreen = 0x0815;
// kArg is the zero-page byte a test sets before a probe runs. kResult is where a probe leaves its
// answer: X after GETLN, A after WAIT, the SCRN colour. kPrompt holds the character GETLN prints
// first.
constexpr uint16_t kArg = 0x06, kResult = 0x07, kPrompt = 0x33;

class MonitorEntry : public ::testing::TestWithParam<Model> {
protected:
    // The probes are poked in after the machine loads, so every test can call into them with
    // run_from.
    void SetUp() override {
        if (!std::filesystem::exists(GetParam().cpu))
            GTEST_SKIP() << GetParam().cpu << " not built";
        machine = std::make_unique<FlatMachine>(GetParam().cpu, GetParam().rom);
        ASSERT_EQ(machine->error(), "");
        machine->poke(kProbes, std::vector<uint8_t>(std::begin(rom_probes), std::end(rom_probes)));
    }
    // Turns the bytes sent through the output hook into text: $8D becomes a newline, and every
    // other byte loses bit 7, so $C1 reads as 'A'.
    std::string captured_text() const {
        std::string text;
        for (uint8_t b : machine->captured) text += b == 0x8D ? '\n' : static_cast<char>(b & 0x7F);
        return text;
    }
    // Queues keys exactly as given; a carriage return must be written as '\r' in the string.
    void type(const std::string &keys) {
        for (char c : keys) machine->keys.push_back(static_cast<uint8_t>(c));
    }
    std::unique_ptr<FlatMachine> machine;
};

TEST_P(MonitorEntry, OutputGoesThroughTheHook) {
    ASSERT_TRUE(machine->run_from(kOutputHook));
    // "HELLO", PRBYTE $3A and $C5, PRHEX of $A7, PRNTAX $12/$EF, CROUT.
    EXPECT_EQ(captured_text(), "HELLO3AC5712EF\n");
    // Output routines send characters with bit 7 set, so a byte without it would mean the high bit
    // was lost on the way.
    for (uint8_t b : machine->captured) EXPECT_TRUE(b & 0x80) << "bit 7 clear on output";
}

struct ByteCase {
    uint8_t value;
    const char *text;
};

// The values sit on both sides of the 9/A digit boundary in each nibble. The captured output is
// cleared for each value because the same machine is reused.
TEST_P(MonitorEntry, PrbytePrintsTwoHexDigits) {
    const ByteCase cases[] = {{0x00, "00"}, {0x09, "09"}, {0x0A, "0A"}, {0x9F, "9F"},
                              {0xA0, "A0"}, {0xFF, "FF"}, {0x5E, "5E"}};
    for (const auto &c : cases) {
        machine->captured.clear();
        machine->memory[kArg] = c.value;
        ASSERT_TRUE(machine->run_from(kBytePrinter));
        EXPECT_EQ(captured_text(), c.text) << "value " << int(c.value);
    }
}

struct LineCase {
    const char *name;
    std::string keys;
    std::string line;  // what GETLN leaves in $0200, without the return
    std::string echo;  // what went out through the hook after the prompt
};

TEST_P(MonitorEntry, GetlnEditsTheLine) {
    const LineCase cases[] = {
        {"plain", "ABC\r", "ABC", "ABC\n"},
        {"backspace", "ABX\bC\r", "ABC", std::string("ABX\x08") + "C\n"},
        {"backspace at the start does nothing", "\bA\r", "A", "A\n"},
        {"cancel starts again", std::string("AB\x18") + "CD\r", "CD", "AB\\\n>CD\n"},
        {"empty line", "\r", "", "\n"},
    };
    for (const auto &c : cases) {
        machine->captured.clear();
        // The prompt is set with bit 7, as the monitor stores it, so captured_text shows it as
        // '>'.
        machine->memory[kPrompt] = '>' | 0x80;
        for (char k : c.keys) machine->keys.push_back(static_cast<uint8_t>(k));
        ASSERT_TRUE(machine->run_from(kLineInput)) << c.name;
        std::string line;
        // Only the expected number of bytes is compared, with bit 7 masked off. The check below
        // then requires $8D right after them, so a longer line fails too.
        for (size_t i = 0; i < c.line.size(); ++i)
            line += static_cast<char>(machine->memory[0x200 + i] & 0x7F);
        EXPECT_EQ(line, c.line) << c.name;
        EXPECT_EQ(machine->memory[0x200 + c.line.size()], 0x8D) << c.name;
        EXPECT_EQ(machine->memory[kResult], c.line.size()) << c.name << ": X is the length";
        const std::string out = captured_text();
        ASSERT_FALSE(out.empty()) << c.name;
        EXPECT_EQ(out[0], '>') << c.name << ": the prompt comes first";
        // For cancel, "AB" is echoed, then Ctrl-X prints a backslash and a return, the prompt
        // comes again, and "CD" follows.
        EXPECT_EQ(out.substr(1), c.echo) << c.name;
    }
}

TEST_P(MonitorEntry, GetlnCopiesFromTheScreen) {
    // ESC J J: the cursor two columns left, onto the A; X ends the moves; the
    // right arrow copies the A into the line.
    machine->memory[kPrompt] = '>' | 0x80;
    for (char k : std::string("AB\x1bJJX\x15\r")) machine->keys.push_back(static_cast<uint8_t>(k));
    ASSERT_TRUE(machine->run_from(kLineOnScreen));
    // The three characters are A and B typed, then A copied from the screen.
    EXPECT_EQ(machine->memory[kResult], 3);
    EXPECT_EQ(machine->memory[0x200], 'A' | 0x80);
    EXPECT_EQ(machine->memory[0x201], 'B' | 0x80);
    EXPECT_EQ(machine->memory[0x202], 'A' | 0x80) << "copied from the screen";
    // The copy is echoed over the A; Return clears the line from the cursor on.
    EXPECT_EQ(machine->screen_row(0).substr(0, 3), ">A ");
}

// `start` is the operand of the instruction at kTimedWait, the address of the timed code. An LDA
// zp there takes two bytes, so the JSR WAIT is at start + 2, and the next instruction is at start
// + 5.
TEST_P(MonitorEntry, WaitTakesTheDocumentedTime) {
    const uint16_t start = machine->memory[kTimedWait + 1] | machine->memory[kTimedWait + 2] << 8;
    const uint16_t call = start + 2, back = start + 5;  // after LDA zp: JSR WAIT, then the next
    for (int a : {1, 2, 3, 10, 100, 255}) {
        machine->memory[kArg] = static_cast<uint8_t>(a);
        machine->watch_pc(call);
        machine->watch_pc(back);
        ASSERT_TRUE(machine->run_from(kTimedWait));
        // For example, with A = 10: 13 + (270 + 500) / 2 = 398 cycles; with A = 1: 13 + 32 / 2 =
        // 29.
        const int64_t expected = 13 + (27 * a + 5 * a * a) / 2;  // with the JSR and RTS
        EXPECT_EQ(machine->cycles_at(back) - machine->cycles_at(call), expected) << "A = " << a;
        EXPECT_EQ(machine->memory[kResult], 0) << "WAIT returns A = 0";
        // Each value runs on a new machine, with the probes poked in again as SetUp does.
        machine = std::make_unique<FlatMachine>(GetParam().cpu, GetParam().rom);
        machine->poke(kProbes, std::vector<uint8_t>(std::begin(rom_probes), std::end(rom_probes)));
    }
}

// Text row 0 starts at $0400 and row 1 at $0480. Normal letters keep bit 7 set, so A is $C1, while
// inverse B is $02. CH is at $24 and CV at $25.
TEST_P(MonitorEntry, Cout1WritesNormalAndInverseText) {
    ASSERT_TRUE(machine->run_from(kScreenWriter));
    EXPECT_EQ(machine->memory[0x400], 0xC1) << "normal A";
    EXPECT_EQ(machine->memory[0x401], 0x02) << "inverse B";
    EXPECT_EQ(machine->memory[0x480], 0xC3) << "C at the start of row 1";
    EXPECT_EQ(machine->memory[0x24], 1) << "CH after C";
    EXPECT_EQ(machine->memory[0x25], 1) << "CV";
}

TEST_P(MonitorEntry, TheWindowScrolls) {
    ASSERT_TRUE(machine->run_from(kScrollLines));
    // Thirty lines and a return each: rows 0-22 hold lines 07..1D, row 23 is empty.
    EXPECT_EQ(machine->screen_row(0).substr(0, 2), "07");
    EXPECT_EQ(machine->screen_row(22).substr(0, 2), "1D");
    EXPECT_EQ(machine->screen_row(23), std::string(40, ' '));
    // CV 23 is the bottom row, where the last return left the cursor.
    EXPECT_EQ(machine->memory[0x25], 23);
}

// Each text byte holds two blocks, the upper one in the low nibble and the lower one in the high
// nibble. So block row 10 is the low nibble of text row 5 at $0680, and rows 12 and 13 are text
// row 6 at $0700.
TEST_P(MonitorEntry, LowResolutionBlocks) {
    ASSERT_TRUE(machine->run_from(kLowRes));
    EXPECT_EQ(machine->memory[0x400 + 0x100 + 3], 0x09) << "row 4 is the upper block of text row 2";
    for (int x = 2; x <= 5; ++x)
        EXPECT_EQ(machine->memory[0x680 + x] & 0x0F, 0x06) << "row 10, column " << x;
    EXPECT_EQ(machine->memory[0x680 + 6], 0x00) << "HLINE stops at H2";
    EXPECT_EQ(machine->memory[0x680 + 20] & 0xF0, 0x60)
        << "row 11 is the lower block of text row 5";
    EXPECT_EQ(machine->memory[0x700 + 20], 0x66) << "rows 12 and 13";
    // The probe reads back a block with SCRN and leaves the colour in kResult.
    EXPECT_EQ(machine->memory[kResult], 9) << "SCRN";
}

INSTANTIATE_TEST_SUITE_P(Models, MonitorEntry, ::testing::ValuesIn(kModels),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rom_test

namespace rom_test {
namespace {

// Bytes that programs and cards look for at fixed addresses.
struct FixedByte {
    // The name of the image file inside TESSARY_MODULE_DIR.
    const char *rom;
    uint16_t address;
    uint8_t value;
    const char *why;
};

// An image is 12K or 16K and ends at $FFFF, so address a is found at index size - $10000 + a. For
// example, $FBB3 is at index 11187 in a 12K image and at 15283 in a 16K one.
TEST(RomImage, FixedBytes) {
    const FixedByte cases[] = {
        {"tessary-iiplus.rom", 0xFBB3, 0xEA, "II Plus identification"},
        {"tessary-iiplus.rom", 0xFB1E, 0xAD, "II Plus identification (PREAD starts with LDA abs)"},
        {"tessary-iie.rom", 0xFBB3, 0x06, "IIe identification"},
        {"tessary-iie.rom", 0xFBC0, 0xE0, "IIe with the 65C02"},
        {"tessary-iiplus.rom", 0xFF58, 0x60, "IORTS is an RTS"},
        {"tessary-iie.rom", 0xFF58, 0x60, "IORTS is an RTS"},
        {"tessary-iie.rom", 0xFDED, 0x6C, "COUT jumps through $36"},
        {"tessary-iie.rom", 0xFDEE, 0x36, "COUT jumps through $36"},
        {"tessary-iiplus.rom", 0xFE1F, 0x60, "the IIgs identification call returns"},
        {"tessary-iie.rom", 0xFE1F, 0x60, "the IIgs identification call returns"},
        {"tessary-iie.rom", 0xC305, 0x38, "80-column firmware signature"},
        {"tessary-iie.rom", 0xC307, 0x18, "80-column firmware signature"},
        {"tessary-iie.rom", 0xC30B, 0x01, "firmware protocol: generic signature"},
        {"tessary-iie.rom", 0xC30C, 0x88, "firmware protocol: an 80-column card"},
    };
    for (const auto &c : cases) {
        std::ifstream in(std::string(TESSARY_MODULE_DIR) + "/" + c.rom, std::ios::binary);
        std::vector<uint8_t> rom(std::istreambuf_iterator<char>(in), {});
        // The size decides where $FFFF falls, and that is where every index in the loop is counted
        // from.
        ASSERT_TRUE(rom.size() == 12288 || rom.size() == 16384) << c.rom;
        EXPECT_EQ(rom[rom.size() - 0x10000 + c.address], c.value) << c.rom << " " << c.why;
    }
}

// Each word is read low byte first from the top of the image. The NMI vector must point exactly at
// the jump in page 3, and reset and IRQ must point at $D000 or above, inside the ROM.
TEST(RomImage, VectorsPointIntoTheRom) {
    for (const char *name : {"tessary-iiplus.rom", "tessary-iie.rom"}) {
        std::ifstream in(std::string(TESSARY_MODULE_DIR) + "/" + name, std::ios::binary);
        std::vector<uint8_t> rom(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(rom.empty());
        // Reads a 16-bit word low byte first, with the same mapping from address to index as
        // FixedBytes uses.
        auto word = [&](uint16_t a) {
            return rom[rom.size() - 0x10000 + a] | rom[rom.size() - 0x10000 + a + 1] << 8;
        };
        EXPECT_EQ(word(0xFFFA), 0x03FB) << name << ": NMI through page 3";
        EXPECT_GE(word(0xFFFC), 0xD000) << name << ": reset";
        EXPECT_GE(word(0xFFFE), 0xD000) << name << ": IRQ and BRK";
    }
}

}  // namespace
}  // namespace rom_test
