// The one-line disassembler over all 256 opcodes, and its line formats.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_machine.h"
#include "host/disasm.h"

namespace {

// Runs on a fresh II Plus fake, so an opcode's bytes can be placed at any address through
// `line_at`.
class Disasm : public testing::Test {
protected:
    void SetUp() override { fake::start_machine(false); }
    // Returns the line that `disasm` writes and, through `next`, the address it returns for the
    // following instruction.
    std::string line_at(int address, const std::vector<int> &bytes, int *next = nullptr) {
        // Through the II Plus map: RAM below $C000, ROM from $D000.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Addresses wrap at 16 bits. With address $FFFE, the third byte goes to $0000.
            int at = static_cast<int>((address + i) & 0xFFFF);
            std::uint8_t byte = static_cast<std::uint8_t>(bytes[i]);
            // Above $D000 the II Plus map is ROM, for example $FFFE at rom[0x2FFE].
            if (at >= 0xD000)
                host.rom[at - 0xD000] = byte;
            else
                host.memory[at] = byte;
        }
        char line[kDisasmLineSize];
        int following = disasm(line, address);
        if (next) *next = following;
        return line;
    }
};

TEST_F(Disasm, OpcodeMapHas178DefinedAnd78UndefinedOpcodes) {
    // These 14 opcodes plus the 64 whose low two bits are both set make 78 undefined, leaving 178
    // defined.
    const int undefined_extra[] = {0x02, 0x22, 0x42, 0x62, 0x82, 0xC2, 0xE2,
                                   0x44, 0x54, 0xD4, 0xF4, 0x5C, 0xDC, 0xFC};
    int defined = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        const Opcode &entry = optable[opcode];
        bool undefined = (opcode & 3) == 3;
        for (int extra : undefined_extra) undefined |= opcode == extra;
        if (undefined) {
            EXPECT_STREQ(entry.text, "???") << std::hex << opcode;
            EXPECT_EQ(entry.kind, kNoOperand) << std::hex << opcode;
            continue;
        }
        ++defined;
        EXPECT_STRNE(entry.text, "???") << std::hex << opcode;
        // The template's placeholder matches the kind.
        const char *placeholder = std::strchr(entry.text, '%');
        switch (entry.kind) {
        case kNoOperand: EXPECT_EQ(placeholder, nullptr) << entry.text; break;
        // One-byte operands print as two hex digits. Every other kind, branch targets included,
        // prints as four.
        case kByte: EXPECT_NE(std::strstr(entry.text, "%02X"), nullptr) << entry.text; break;
        default: EXPECT_NE(std::strstr(entry.text, "%04X"), nullptr) << entry.text; break;
        }
        // Relative branches are exactly the Bxx opcodes with low nibble 0.
        bool branch = (opcode & 0x1F) == 0x10 || opcode == 0x80;
        EXPECT_EQ(entry.kind == kBranch, branch) << entry.text;
    }
    EXPECT_EQ(defined, 178);
}

TEST_F(Disasm, LinesOfEachLength) {
    struct Case {
        int address;
        std::vector<int> bytes;
        const char *line;
        int next;
    };
    // Branch targets are the next address plus the signed offset, within 16 bits. $0002 + (-128) =
    // $FF82, and $FFF2 + 127 = $0071. An undefined opcode shows one byte and advances by one.
    const Case cases[] = {
        {0x0300, {0xA9, 0x01}, "0300:  A901          LDA #$01", 0x0302},
        {0x0300, {0x6C, 0x34, 0x12}, "0300:  6C3412        JMP ($1234)", 0x0303},
        {0x0300, {0x7C, 0x00, 0x20}, "0300:  7C0020        JMP ($2000,X)", 0x0303},
        {0x0300, {0x2A}, "0300:  2A            ROL", 0x0301},
        {0x0300, {0x1A}, "0300:  1A            INC", 0x0301},
        {0x0300, {0xDA}, "0300:  DA            PHX", 0x0301},
        {0x0300, {0x96, 0x10}, "0300:  9610          STX $10,Y", 0x0302},
        {0x0300, {0x01, 0x20}, "0300:  0120          ORA ($20,X)", 0x0302},
        {0x0300, {0xB1, 0x20}, "0300:  B120          LDA ($20),Y", 0x0302},
        {0x0300, {0xF2, 0x20}, "0300:  F220          SBC ($20)", 0x0302},
        {0x0300, {0x9E, 0x00, 0x04}, "0300:  9E0004        STZ $0400,X", 0x0303},
        {0x0300, {0x89, 0x80}, "0300:  8980          BIT #$80", 0x0302},
        {0x0300, {0xD0, 0xFE}, "0300:  D0FE          BNE $0300", 0x0302},
        {0x0000, {0x10, 0x80}, "0000:  1080          BPL $FF82", 0x0002},
        {0xFFF0, {0x80, 0x7F}, "FFF0:  807F          BRA $0071", 0xFFF2},
        {0x0300, {0x03, 0xA9}, "0300:  03            ???", 0x0301},
        {0x0300, {0xFC, 0x00, 0x00}, "0300:  FC            ???", 0x0301},
        // Operand bytes wrap at 16 bits.
        {0xFFFE, {0x4C, 0x34, 0x12}, "FFFE:  4C3412        JMP $1234", 0x0001},
    };
    for (const Case &c : cases) {
        int next = -1;
        EXPECT_EQ(line_at(c.address, c.bytes, &next), c.line);
        EXPECT_EQ(next, c.next) << c.line;
    }
}

TEST_F(Disasm, EveryOpcodeGivesALineWithTheTextInOneColumn) {
    for (int opcode = 0; opcode < 256; ++opcode) {
        // Each opcode is followed by $FF operands. The text must start at column 21 whatever the
        // instruction's length, and its first three characters must match the table's.
        std::string line = line_at(0x1000, {opcode, 0xFF, 0xFF});
        ASSERT_GT(line.size(), 21u);
        EXPECT_EQ(line.substr(0, 7), "1000:  ");
        EXPECT_EQ(line.substr(21, 3), std::string(optable[opcode].text, 3)) << line;
    }
}

}  // namespace
