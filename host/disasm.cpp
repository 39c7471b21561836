/*
 * Turns the bytes at an address into one line of 65C02 assembly. The opcode is looked up in
 * optable, and its operand kind decides how many more bytes are read through bus_peek. The kind
 * also decides what fills the template's one placeholder: the raw byte, a little-endian word, or a
 * branch target worked out from a signed offset. Every line has the same layout (address, raw
 * bytes padded to one width, instruction), so lines printed one under another align. The returned
 * address lets a caller walk forward one instruction at a time.
 */
#include "host/disasm.h"

#include <cstdio>

#include "host/bus.h"

const Opcode optable[256] = {
    {"BRK", kNoOperand},       // 00
    {"ORA ($%02X,X)", kByte},  // 01
    {"???", kNoOperand},       // 02
    {"???", kNoOperand},       // 03
    {"TSB $%02X", kByte},      // 04
    {"ORA $%02X", kByte},      // 05
    {"ASL $%02X", kByte},      // 06
    {"???", kNoOperand},       // 07
    {"PHP", kNoOperand},       // 08
    {"ORA #$%02X", kByte},     // 09
    {"ASL", kNoOperand},       // 0A
    {"???", kNoOperand},       // 0B
    {"TSB $%04X", kWord},      // 0C
    {"ORA $%04X", kWord},      // 0D
    {"ASL $%04X", kWord},      // 0E
    {"???", kNoOperand},       // 0F
    {"BPL $%04X", kBranch},    // 10
    {"ORA ($%02X),Y", kByte},  // 11
    {"ORA ($%02X)", kByte},    // 12
    {"???", kNoOperand},       // 13
    {"TRB $%02X", kByte},      // 14
    {"ORA $%02X,X", kByte},    // 15
    {"ASL $%02X,X", kByte},    // 16
    {"???", kNoOperand},       // 17
    {"CLC", kNoOperand},       // 18
    {"ORA $%04X,Y", kWord},    // 19
    {"INC", kNoOperand},       // 1A
    {"???", kNoOperand},       // 1B
    {"TRB $%04X", kWord},      // 1C
    {"ORA $%04X,X", kWord},    // 1D
    {"ASL $%04X,X", kWord},    // 1E
    {"???", kNoOperand},       // 1F
    {"JSR $%04X", kWord},      // 20
    {"AND ($%02X,X)", kByte},  // 21
    {"???", kNoOperand},       // 22
    {"???", kNoOperand},       // 23
    {"BIT $%02X", kByte},      // 24
    {"AND $%02X", kByte},      // 25
    {"ROL $%02X", kByte},      // 26
    {"???", kNoOperand},       // 27
    {"PLP", kNoOperand},       // 28
    {"AND #$%02X", kByte},     // 29
    {"ROL", kNoOperand},       // 2A
    {"???", kNoOperand},       // 2B
    {"BIT $%04X", kWord},      // 2C
    {"AND $%04X", kWord},      // 2D
    {"ROL $%04X", kWord},      // 2E
    {"???", kNoOperand},       // 2F
    {"BMI $%04X", kBranch},    // 30
    {"AND ($%02X),Y", kByte},  // 31
    {"AND ($%02X)", kByte},    // 32
    {"???", kNoOperand},       // 33
    {"BIT $%02X,X", kByte},    // 34
    {"AND $%02X,X", kByte},    // 35
    {"ROL $%02X,X", kByte},    // 36
    {"???", kNoOperand},       // 37
    {"SEC", kNoOperand},       // 38
    {"AND $%04X,Y", kWord},    // 39
    {"DEC", kNoOperand},       // 3A
    {"???", kNoOperand},       // 3B
    {"BIT $%04X,X", kWord},    // 3C
    {"AND $%04X,X", kWord},    // 3D
    {"ROL $%04X,X", kWord},    // 3E
    {"???", kNoOperand},       // 3F
    {"RTI", kNoOperand},       // 40
    {"EOR ($%02X,X)", kByte},  // 41
    {"???", kNoOperand},       // 42
    {"???", kNoOperand},       // 43
    {"???", kNoOperand},       // 44
    {"EOR $%02X", kByte},      // 45
    {"LSR $%02X", kByte},      // 46
    {"???", kNoOperand},       // 47
    {"PHA", kNoOperand},       // 48
    {"EOR #$%02X", kByte},     // 49
    {"LSR", kNoOperand},       // 4A
    {"???", kNoOperand},       // 4B
    {"JMP $%04X", kWord},      // 4C
    {"EOR $%04X", kWord},      // 4D
    {"LSR $%04X", kWord},      // 4E
    {"???", kNoOperand},       // 4F
    {"BVC $%04X", kBranch},    // 50
    {"EOR ($%02X),Y", kByte},  // 51
    {"EOR ($%02X)", kByte},    // 52
    {"???", kNoOperand},       // 53
    {"???", kNoOperand},       // 54
    {"EOR $%02X,X", kByte},    // 55
    {"LSR $%02X,X", kByte},    // 56
    {"???", kNoOperand},       // 57
    {"CLI", kNoOperand},       // 58
    {"EOR $%04X,Y", kWord},    // 59
    {"PHY", kNoOperand},       // 5A
    {"???", kNoOperand},       // 5B
    {"???", kNoOperand},       // 5C
    {"EOR $%04X,X", kWord},    // 5D
    {"LSR $%04X,X", kWord},    // 5E
    {"???", kNoOperand},       // 5F
    {"RTS", kNoOperand},       // 60
    {"ADC ($%02X,X)", kByte},  // 61
    {"???", kNoOperand},       // 62
    {"???", kNoOperand},       // 63
    {"STZ $%02X", kByte},      // 64
    {"ADC $%02X", kByte},      // 65
    {"ROR $%02X", kByte},      // 66
    {"???", kNoOperand},       // 67
    {"PLA", kNoOperand},       // 68
    {"ADC #$%02X", kByte},     // 69
    {"ROR", kNoOperand},       // 6A
    {"???", kNoOperand},       // 6B
    {"JMP ($%04X)", kWord},    // 6C
    {"ADC $%04X", kWord},      // 6D
    {"ROR $%04X", kWord},      // 6E
    {"???", kNoOperand},       // 6F
    {"BVS $%04X", kBranch},    // 70
    {"ADC ($%02X),Y", kByte},  // 71
    {"ADC ($%02X)", kByte},    // 72
    {"???", kNoOperand},       // 73
    {"STZ $%02X,X", kByte},    // 74
    {"ADC $%02X,X", kByte},    // 75
    {"ROR $%02X,X", kByte},    // 76
    {"???", kNoOperand},       // 77
    {"SEI", kNoOperand},       // 78
    {"ADC $%04X,Y", kWord},    // 79
    {"PLY", kNoOperand},       // 7A
    {"???", kNoOperand},       // 7B
    {"JMP ($%04X,X)", kWord},  // 7C
    {"ADC $%04X,X", kWord},    // 7D
    {"ROR $%04X,X", kWord},    // 7E
    {"???", kNoOperand},       // 7F
    {"BRA $%04X", kBranch},    // 80
    {"STA ($%02X,X)", kByte},  // 81
    {"???", kNoOperand},       // 82
    {"???", kNoOperand},       // 83
    {"STY $%02X", kByte},      // 84
    {"STA $%02X", kByte},      // 85
    {"STX $%02X", kByte},      // 86
    {"???", kNoOperand},       // 87
    {"DEY", kNoOperand},       // 88
    {"BIT #$%02X", kByte},     // 89
    {"TXA", kNoOperand},       // 8A
    {"???", kNoOperand},       // 8B
    {"STY $%04X", kWord},      // 8C
    {"STA $%04X", kWord},      // 8D
    {"STX $%04X", kWord},      // 8E
    {"???", kNoOperand},       // 8F
    {"BCC $%04X", kBranch},    // 90
    {"STA ($%02X),Y", kByte},  // 91
    {"STA ($%02X)", kByte},    // 92
    {"???", kNoOperand},       // 93
    {"STY $%02X,X", kByte},    // 94
    {"STA $%02X,X", kByte},    // 95
    {"STX $%02X,Y", kByte},    // 96
    {"???", kNoOperand},       // 97
    {"TYA", kNoOperand},       // 98
    {"STA $%04X,Y", kWord},    // 99
    {"TXS", kNoOperand},       // 9A
    {"???", kNoOperand},       // 9B
    {"STZ $%04X", kWord},      // 9C
    {"STA $%04X,X", kWord},    // 9D
    {"STZ $%04X,X", kWord},    // 9E
    {"???", kNoOperand},       // 9F
    {"LDY #$%02X", kByte},     // A0
    {"LDA ($%02X,X)", kByte},  // A1
    {"LDX #$%02X", kByte},     // A2
    {"???", kNoOperand},       // A3
    {"LDY $%02X", kByte},      // A4
    {"LDA $%02X", kByte},      // A5
    {"LDX $%02X", kByte},      // A6
    {"???", kNoOperand},       // A7
    {"TAY", kNoOperand},       // A8
    {"LDA #$%02X", kByte},     // A9
    {"TAX", kNoOperand},       // AA
    {"???", kNoOperand},       // AB
    {"LDY $%04X", kWord},      // AC
    {"LDA $%04X", kWord},      // AD
    {"LDX $%04X", kWord},      // AE
    {"???", kNoOperand},       // AF
    {"BCS $%04X", kBranch},    // B0
    {"LDA ($%02X),Y", kByte},  // B1
    {"LDA ($%02X)", kByte},    // B2
    {"???", kNoOperand},       // B3
    {"LDY $%02X,X", kByte},    // B4
    {"LDA $%02X,X", kByte},    // B5
    {"LDX $%02X,Y", kByte},    // B6
    {"???", kNoOperand},       // B7
    {"CLV", kNoOperand},       // B8
    {"LDA $%04X,Y", kWord},    // B9
    {"TSX", kNoOperand},       // BA
    {"???", kNoOperand},       // BB
    {"LDY $%04X,X", kWord},    // BC
    {"LDA $%04X,X", kWord},    // BD
    {"LDX $%04X,Y", kWord},    // BE
    {"???", kNoOperand},       // BF
    {"CPY #$%02X", kByte},     // C0
    {"CMP ($%02X,X)", kByte},  // C1
    {"???", kNoOperand},       // C2
    {"???", kNoOperand},       // C3
    {"CPY $%02X", kByte},      // C4
    {"CMP $%02X", kByte},      // C5
    {"DEC $%02X", kByte},      // C6
    {"???", kNoOperand},       // C7
    {"INY", kNoOperand},       // C8
    {"CMP #$%02X", kByte},     // C9
    {"DEX", kNoOperand},       // CA
    {"???", kNoOperand},       // CB
    {"CPY $%04X", kWord},      // CC
    {"CMP $%04X", kWord},      // CD
    {"DEC $%04X", kWord},      // CE
    {"???", kNoOperand},       // CF
    {"BNE $%04X", kBranch},    // D0
    {"CMP ($%02X),Y", kByte},  // D1
    {"CMP ($%02X)", kByte},    // D2
    {"???", kNoOperand},       // D3
    {"???", kNoOperand},       // D4
    {"CMP $%02X,X", kByte},    // D5
    {"DEC $%02X,X", kByte},    // D6
    {"???", kNoOperand},       // D7
    {"CLD", kNoOperand},       // D8
    {"CMP $%04X,Y", kWord},    // D9
    {"PHX", kNoOperand},       // DA
    {"???", kNoOperand},       // DB
    {"???", kNoOperand},       // DC
    {"CMP $%04X,X", kWord},    // DD
    {"DEC $%04X,X", kWord},    // DE
    {"???", kNoOperand},       // DF
    {"CPX #$%02X", kByte},     // E0
    {"SBC ($%02X,X)", kByte},  // E1
    {"???", kNoOperand},       // E2
    {"???", kNoOperand},       // E3
    {"CPX $%02X", kByte},      // E4
    {"SBC $%02X", kByte},      // E5
    {"INC $%02X", kByte},      // E6
    {"???", kNoOperand},       // E7
    {"INX", kNoOperand},       // E8
    {"SBC #$%02X", kByte},     // E9
    {"NOP", kNoOperand},       // EA
    {"???", kNoOperand},       // EB
    {"CPX $%04X", kWord},      // EC
    {"SBC $%04X", kWord},      // ED
    {"INC $%04X", kWord},      // EE
    {"???", kNoOperand},       // EF
    {"BEQ $%04X", kBranch},    // F0
    {"SBC ($%02X),Y", kByte},  // F1
    {"SBC ($%02X)", kByte},    // F2
    {"???", kNoOperand},       // F3
    {"???", kNoOperand},       // F4
    {"SBC $%02X,X", kByte},    // F5
    {"INC $%02X,X", kByte},    // F6
    {"???", kNoOperand},       // F7
    {"SED", kNoOperand},       // F8
    {"SBC $%04X,Y", kWord},    // F9
    {"PLX", kNoOperand},       // FA
    {"???", kNoOperand},       // FB
    {"???", kNoOperand},       // FC
    {"SBC $%04X,X", kWord},    // FD
    {"INC $%04X,X", kWord},    // FE
    {"???", kNoOperand},       // FF
};

namespace {

// Operand reads at address + 1 or + 2 can pass $FFFF. The mask wraps them to $0000 or $0001, so
// bus_peek is always asked for an address in 0-$FFFF.
int read_byte(int address) { return bus_peek(address & 0xFFFF); }

}  // namespace

int disasm(char *line, int address) {
    // Callers may pass any int. Masking first keeps the printed address to four hex digits and
    // keeps every returned address in range.
    address &= 0xFFFF;
    int opcode = read_byte(address);
    // opcode is a byte (0-255), so the index stays inside the table.
    const Opcode &entry = optable[opcode];
    // Holds the instruction text alone. Each template is under 20 characters and its placeholder
    // becomes at most four hex digits, so 32 leaves a margin.
    char text[32];
    switch (entry.kind) {
    // Immediate, zero page and (zp) forms: one operand byte, shown as two hex digits.
    case kByte: {
        int operand = read_byte(address + 1);
        std::snprintf(text, sizeof text, entry.text, operand);
        // Raw bytes are printed run together, then padded so the instruction column starts at the
        // same place for every length. That is four hex digits plus ten spaces here, six plus
        // eight for a word, and two plus twelve for a single byte.
        std::snprintf(line, kDisasmLineSize, "%04X:  %02X%02X          %s", address, opcode,
                      operand, text);
        // Two bytes consumed. The mask brings $FFFF + 2 back to $0001.
        return (address + 2) & 0xFFFF;
    }
    case kWord: {
        // Example: bytes 20 ED FD at $0300 give low $ED and high $FD, so the text reads JSR $FDED.
        // The raw column shows 20EDFD in memory order, low byte first.
        int low = read_byte(address + 1);
        int high = read_byte(address + 2);
        std::snprintf(text, sizeof text, entry.text, low + 256 * high);
        std::snprintf(line, kDisasmLineSize, "%04X:  %02X%02X%02X        %s", address, opcode, low,
                      high, text);
        // Three bytes consumed, wrapping past $FFFF like the other cases.
        return (address + 3) & 0xFFFF;
    }
    case kBranch: {
        // The branch's one operand is an offset counted from the address after the two-byte
        // instruction.
        int offset = read_byte(address + 1);
        // The cast turns the byte into -128 to 127. At $0300, offset $FE gives $0300 + 2 - 2 =
        // $0300, a branch to itself, and $10 gives $0312. The mask wraps targets that fall below
        // $0000 or above $FFFF.
        int target = (address + 2 + static_cast<std::int8_t>(offset)) & 0xFFFF;
        std::snprintf(text, sizeof text, entry.text, target);
        // The raw column shows the offset byte as stored; only the text shows the resolved target.
        std::snprintf(line, kDisasmLineSize, "%04X:  %02X%02X          %s", address, opcode, offset,
                      text);
        return (address + 2) & 0xFFFF;
    }
    default:
        // The template goes in as a %s argument, not as the format, so it prints exactly as
        // written.
        std::snprintf(line, kDisasmLineSize, "%04X:  %02X            %s", address, opcode,
                      entry.text);
        // One byte consumed, so the next call starts at the following byte.
        return (address + 1) & 0xFFFF;
    }
}
