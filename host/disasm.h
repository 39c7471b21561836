// A one-line 65C02 disassembler (no bit-manipulation, WAI or STP opcodes).
#pragma once

#include <cstddef>
#include <cstdint>

enum OperandKind : std::int32_t {
    kNoOperand = 0,  // 1 byte
    kByte = 1,       // 2 bytes: immediate, zero page, (zp) forms
    kWord = 2,       // 3 bytes, low byte first
    kBranch = 3,     // 2 bytes: signed offset from the next instruction
};

struct Opcode {
    char text[20];  // printf template with at most one placeholder
    std::int32_t kind;
};

extern const Opcode optable[256];

// Room enough for any line disasm writes.
inline constexpr std::size_t kDisasmLineSize = 64;

// Writes the line for the instruction at `address` (no newline) into `line`
// and returns the address of the next one, modulo 65536. The bytes are
// looked at with bus_peek: disassembling never changes the machine.
int disasm(char *line, int address);
