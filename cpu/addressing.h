// Addressing modes: each returns the effective address of an instruction and
// makes the bus accesses the chip makes to find it, dummy reads included.
// The access kind matters to the indexed modes: a read takes the page-fix
// cycle only when the index crosses a page, a write or read-modify-write
// always takes it.
#pragma once

#include "core.h"

namespace cpu {

enum class Access { read, write, modify };

// The cycle in which an indexed address has its high byte fixed. The NMOS
// chip reads the half-formed address (old page, new low byte); the 65C02
// instead repeats the address of its previous read, so a page-crossing index
// never touches the wrong page.
template <class Chip, Access access>
CPU_INLINE uint16_t index_address(Core &cpu, uint16_t base, uint8_t index, uint16_t previous) {
    const uint16_t address = uint16_t(base + index);
    const bool crossed = (address ^ base) & 0xFF00;
    if (access != Access::read || crossed) {
        if constexpr (Chip::cmos)
            cpu.read(previous);
        else
            cpu.read(uint16_t((base & 0xFF00) | (address & 0x00FF)));
    }
    return address;
}

// #$nn: the operand is the byte after the opcode.
struct Immediate {
    template <class Chip, Access>
    static CPU_INLINE uint16_t address(Core &cpu) {
        return cpu.PC++;
    }
};

// Opcodes without an operand; the shape makes their cycles.
struct Implied {};

// Branch offsets; the branch shapes read them.
struct Relative {};

// $nn
struct ZeroPage {
    template <class Chip, Access>
    static CPU_INLINE uint16_t address(Core &cpu) {
        return cpu.fetch();
    }
};

// $nn,X and $nn,Y: the sum wraps inside page zero. The NMOS chip reads the
// unindexed address while it adds; the 65C02 reads the operand again.
template <uint8_t Core::*index>
struct ZeroPageIndexed {
    template <class Chip, Access>
    static CPU_INLINE uint16_t address(Core &cpu) {
        const uint8_t base = cpu.fetch();
        if constexpr (Chip::cmos)
            cpu.read(uint16_t(cpu.PC - 1));
        else
            cpu.read(base);
        return uint8_t(base + cpu.*index);
    }
};
using ZeroPageX = ZeroPageIndexed<&Core::X>;
using ZeroPageY = ZeroPageIndexed<&Core::Y>;

// $nnnn
struct Absolute {
    template <class Chip, Access>
    static CPU_INLINE uint16_t address(Core &cpu) {
        const uint8_t low = cpu.fetch();
        return uint16_t(low | cpu.fetch() << 8);
    }
};

// $nnnn,X and $nnnn,Y
template <uint8_t Core::*index>
struct AbsoluteIndexed {
    static constexpr uint8_t Core::*index_register = index;

    template <class Chip, Access access>
    static CPU_INLINE uint16_t address(Core &cpu) {
        const uint16_t base = Absolute::address<Chip, access>(cpu);
        return index_address<Chip, access>(cpu, base, cpu.*index, uint16_t(cpu.PC - 1));
    }
};
using AbsoluteX = AbsoluteIndexed<&Core::X>;
using AbsoluteY = AbsoluteIndexed<&Core::Y>;

// $nnnn,X for the 65C02's shifts and rotates, which take the page-fix cycle
// only when the index crosses a page (INC and DEC always take it).
struct AbsoluteXOnCrossing {
    template <class Chip, Access>
    static CPU_INLINE uint16_t address(Core &cpu) {
        return AbsoluteX::address<Chip, Access::read>(cpu);
    }
};

// ($nn,X): the pointer lies in page zero and wraps there.
struct IndirectX {
    template <class Chip, Access access>
    static CPU_INLINE uint16_t address(Core &cpu) {
        const uint8_t pointer = ZeroPageX::address<Chip, access>(cpu);
        const uint8_t low = cpu.read(pointer);
        return uint16_t(low | cpu.read(uint8_t(pointer + 1)) << 8);
    }
};

// ($nn),Y: the 65C02 repeats its read of the pointer's high byte in the
// page-fix cycle.
struct IndirectY {
    template <class Chip, Access access>
    static CPU_INLINE uint16_t address(Core &cpu) {
        const uint8_t pointer = cpu.fetch();
        const uint8_t high_address = uint8_t(pointer + 1);
        const uint8_t low = cpu.read(pointer);
        const uint16_t base = uint16_t(low | cpu.read(high_address) << 8);
        return index_address<Chip, access>(cpu, base, cpu.Y, high_address);
    }
};

// ($nn), 65C02 only.
struct ZeroPageIndirect {
    template <class Chip, Access>
    static CPU_INLINE uint16_t address(Core &cpu) {
        const uint8_t pointer = cpu.fetch();
        const uint8_t low = cpu.read(pointer);
        return uint16_t(low | cpu.read(uint8_t(pointer + 1)) << 8);
    }
};

// JMP ($nnnn). The NMOS chip takes the high byte of the target from the
// start of the pointer's page when the pointer sits at $xxFF; the 65C02
// spends one more cycle (re-reading the operand's high byte) and reads the
// next byte properly.
struct AbsoluteIndirect {
    template <class Chip, Access access>
    static CPU_INLINE uint16_t address(Core &cpu) {
        const uint16_t pointer = Absolute::address<Chip, access>(cpu);
        if constexpr (Chip::cmos) {
            cpu.read(uint16_t(cpu.PC - 1));
            const uint8_t low = cpu.read(pointer);
            return uint16_t(low | cpu.read(uint16_t(pointer + 1)) << 8);
        } else {
            const uint8_t low = cpu.read(pointer);
            const uint16_t next = uint16_t((pointer & 0xFF00) | ((pointer + 1) & 0x00FF));
            return uint16_t(low | cpu.read(next) << 8);
        }
    }
};

// JMP ($nnnn,X), 65C02 only: one cycle to add X, spent re-reading the operand.
struct AbsoluteIndexedIndirect {
    template <class Chip, Access access>
    static CPU_INLINE uint16_t address(Core &cpu) {
        const uint16_t base = Absolute::address<Chip, access>(cpu);
        cpu.read(uint16_t(cpu.PC - 1));
        const uint16_t pointer = uint16_t(base + cpu.X);
        const uint8_t low = cpu.read(pointer);
        return uint16_t(low | cpu.read(uint16_t(pointer + 1)) << 8);
    }
};

}  // namespace cpu
