// Algorithms: what each instruction computes, as functions of the registers
// and one operand. They make no bus access (the shapes do), except the one
// extra cycle of the 65C02's decimal arithmetic.
//
// Read operations take the operand: read(cpu, value) or, when they depend on
// the chip, read<Chip>(cpu, value, address). Write operations give the byte to
// store: value(cpu). Read-modify-write operations turn the old byte into the
// new: modify<Chip>(cpu, value). Implied operations: apply(cpu). Pulls:
// pull(cpu, value). Branch conditions: taken(cpu).
#pragma once

#include "core.h"

namespace cpu {

// ---- Arithmetic -----------------------------------------------------------

CPU_INLINE void add_binary(Core &cpu, uint8_t value) {
    const unsigned sum = cpu.A + value + (cpu.C ? 1 : 0);
    cpu.V = ~(cpu.A ^ value) & (cpu.A ^ sum) & 0x80;
    cpu.C = sum > 0xFF;
    cpu.A = uint8_t(sum);
    cpu.set_nz(cpu.A);
}

// Decimal addition. Both chips correct the low digit first and take N and V
// from the sum before the high digit is corrected; the NMOS chip takes Z from
// the binary sum, the 65C02 takes N and Z from the decimal result.
template <class Chip>
CPU_INLINE void add_decimal(Core &cpu, uint8_t value) {
    const int carry = cpu.C ? 1 : 0;
    int low = (cpu.A & 0x0F) + (value & 0x0F) + carry;
    if (low >= 0x0A) low = ((low + 0x06) & 0x0F) + 0x10;
    int sum = (cpu.A & 0xF0) + (value & 0xF0) + low;
    const int signed_sum = int8_t(cpu.A & 0xF0) + int8_t(value & 0xF0) + low;
    cpu.V = signed_sum < -128 || signed_sum > 127;
    if constexpr (!Chip::cmos) {
        cpu.n_result = uint8_t(sum);
        cpu.z_result = uint8_t(cpu.A + value + carry);
    }
    if (sum >= 0xA0) sum += 0x60;
    cpu.C = sum >= 0x100;
    cpu.A = uint8_t(sum);
    if constexpr (Chip::cmos) cpu.set_nz(cpu.A);
}

// Decimal subtraction: C and V come from the binary difference on both chips,
// N and Z too on the NMOS chip; the 65C02 takes N and Z from the result.
template <class Chip>
CPU_INLINE void subtract_decimal(Core &cpu, uint8_t value) {
    const int borrow = cpu.C ? 0 : 1;
    const uint8_t a = cpu.A;
    int low = (a & 0x0F) - (value & 0x0F) - borrow;
    int result;
    if constexpr (Chip::cmos) {
        result = a - value - borrow;
        if (result < 0) result -= 0x60;
        if (low < 0) result -= 0x06;
    } else {
        if (low < 0) low = ((low - 0x06) & 0x0F) - 0x10;
        result = (a & 0xF0) - (value & 0xF0) + low;
        if (result < 0) result -= 0x60;
    }
    add_binary(cpu, uint8_t(~value));  // C, V, N, Z of the binary difference
    cpu.A = uint8_t(result);
    if constexpr (Chip::cmos) cpu.set_nz(cpu.A);
}

template <class Chip>
CPU_INLINE void add(Core &cpu, uint8_t value) {
    if (cpu.D) [[unlikely]]
        add_decimal<Chip>(cpu, value);
    else
        add_binary(cpu, value);
}

template <class Chip>
CPU_INLINE void subtract(Core &cpu, uint8_t value) {
    if (cpu.D) [[unlikely]]
        subtract_decimal<Chip>(cpu, value);
    else
        add_binary(cpu, uint8_t(~value));
}

// The 65C02 spends one more cycle on a decimal ADC or SBC; it repeats its
// last read.
template <class Chip>
CPU_INLINE void decimal_cycle(Core &cpu, uint16_t address) {
    if constexpr (Chip::cmos)
        if (cpu.D) cpu.read(address);
}

CPU_INLINE void compare(Core &cpu, uint8_t reg, uint8_t value) {
    cpu.C = reg >= value;
    cpu.set_nz(uint8_t(reg - value));
}

// ---- Read operations ------------------------------------------------------

struct LDA {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.A = v;
        cpu.set_nz(v);
    }
};
struct LDX {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.X = v;
        cpu.set_nz(v);
    }
};
struct LDY {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.Y = v;
        cpu.set_nz(v);
    }
};
struct ORA {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.A |= v;
        cpu.set_nz(cpu.A);
    }
};
struct AND {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.A &= v;
        cpu.set_nz(cpu.A);
    }
};
struct EOR {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.A ^= v;
        cpu.set_nz(cpu.A);
    }
};
struct CMP {
    static CPU_INLINE void read(Core &cpu, uint8_t v) { compare(cpu, cpu.A, v); }
};
struct CPX {
    static CPU_INLINE void read(Core &cpu, uint8_t v) { compare(cpu, cpu.X, v); }
};
struct CPY {
    static CPU_INLINE void read(Core &cpu, uint8_t v) { compare(cpu, cpu.Y, v); }
};
struct NOP {
    static CPU_INLINE void read(Core &, uint8_t) {}
    static CPU_INLINE void apply(Core &) {}
};

struct ADC {
    template <class Chip>
    static CPU_INLINE void read(Core &cpu, uint8_t v, uint16_t address) {
        add<Chip>(cpu, v);
        decimal_cycle<Chip>(cpu, address);
    }
};
struct SBC {
    template <class Chip>
    static CPU_INLINE void read(Core &cpu, uint8_t v, uint16_t address) {
        subtract<Chip>(cpu, v);
        decimal_cycle<Chip>(cpu, address);
    }
};

struct BIT {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.z_result = cpu.A & v;
        cpu.n_result = v;
        cpu.V = v & 0x40;
    }
};
// BIT #$nn (65C02) has no memory byte to show: it sets Z only.
struct BITImmediate {
    static CPU_INLINE void read(Core &cpu, uint8_t v) { cpu.z_result = cpu.A & v; }
};

// Undocumented NMOS read operations.
struct LAX {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.A = cpu.X = v;
        cpu.set_nz(v);
    }
};
struct ANC {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.A &= v;
        cpu.set_nz(cpu.A);
        cpu.C = cpu.A & 0x80;
    }
};
struct ALR {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        const uint8_t t = cpu.A & v;
        cpu.C = t & 0x01;
        cpu.A = t >> 1;
        cpu.set_nz(cpu.A);
    }
};
// AND then ROR, with the adder's odd effects on the flags; in decimal mode
// the result gets a BCD-like correction.
struct ARR {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        const uint8_t t = cpu.A & v;
        uint8_t r = uint8_t(t >> 1 | (cpu.C ? 0x80 : 0));
        if (!cpu.D) {
            cpu.set_nz(r);
            cpu.C = r & 0x40;
            cpu.V = ((r >> 6) ^ (r >> 5)) & 1;
        } else {
            cpu.set_n(cpu.C);
            cpu.z_result = r;
            cpu.V = (t ^ r) & 0x40;
            if ((t & 0x0F) + (t & 0x01) > 5) r = uint8_t((r & 0xF0) | ((r + 6) & 0x0F));
            cpu.C = (t & 0xF0) + (t & 0x10) > 0x50;
            if (cpu.C) r = uint8_t(r + 0x60);
        }
        cpu.A = r;
    }
};
struct SBX {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        const uint8_t t = cpu.A & cpu.X;
        cpu.C = t >= v;
        cpu.X = uint8_t(t - v);
        cpu.set_nz(cpu.X);
    }
};
struct LAS {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.A = cpu.X = cpu.S = v & cpu.S;
        cpu.set_nz(cpu.A);
    }
};
// The unstable immediates mix in a chip-dependent constant; $EE is what
// the common references measured on most parts.
constexpr uint8_t unstable_magic = 0xEE;
struct ANE {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.A = (cpu.A | unstable_magic) & cpu.X & v;
        cpu.set_nz(cpu.A);
    }
};
struct LXA {
    static CPU_INLINE void read(Core &cpu, uint8_t v) {
        cpu.A = cpu.X = (cpu.A | unstable_magic) & v;
        cpu.set_nz(cpu.A);
    }
};

// ---- Write operations -----------------------------------------------------

struct STA {
    static CPU_INLINE uint8_t value(Core &cpu) { return cpu.A; }
};
struct STX {
    static CPU_INLINE uint8_t value(Core &cpu) { return cpu.X; }
};
struct STY {
    static CPU_INLINE uint8_t value(Core &cpu) { return cpu.Y; }
};
struct STZ {
    static CPU_INLINE uint8_t value(Core &) { return 0; }
};
struct SAX {
    static CPU_INLINE uint8_t value(Core &cpu) { return cpu.A & cpu.X; }
};
// The stores that AND their byte with the address's high byte plus one.
struct SHA {
    static CPU_INLINE uint8_t value(Core &cpu) { return cpu.A & cpu.X; }
};
struct SHX {
    static CPU_INLINE uint8_t value(Core &cpu) { return cpu.X; }
};
struct SHY {
    static CPU_INLINE uint8_t value(Core &cpu) { return cpu.Y; }
};
struct TAS {
    static CPU_INLINE uint8_t value(Core &cpu) {
        cpu.S = cpu.A & cpu.X;
        return cpu.S;
    }
};

// ---- Read-modify-write operations ------------------------------------------

struct ASL {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        cpu.C = v & 0x80;
        v = uint8_t(v << 1);
        cpu.set_nz(v);
        return v;
    }
};
struct LSR {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        cpu.C = v & 0x01;
        v = v >> 1;
        cpu.set_nz(v);
        return v;
    }
};
struct ROL {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        const bool carry = cpu.C;
        cpu.C = v & 0x80;
        v = uint8_t(v << 1 | (carry ? 1 : 0));
        cpu.set_nz(v);
        return v;
    }
};
struct ROR {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        const bool carry = cpu.C;
        cpu.C = v & 0x01;
        v = uint8_t(v >> 1 | (carry ? 0x80 : 0));
        cpu.set_nz(v);
        return v;
    }
};
struct INC {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        cpu.set_nz(++v);
        return v;
    }
};
struct DEC {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        cpu.set_nz(--v);
        return v;
    }
};
struct TSB {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        cpu.z_result = cpu.A & v;
        return v | cpu.A;
    }
};
struct TRB {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        cpu.z_result = cpu.A & v;
        return v & uint8_t(~cpu.A);
    }
};
template <int bit>
struct RMB {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &, uint8_t v) {
        return v & uint8_t(~(1 << bit));
    }
};
template <int bit>
struct SMB {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &, uint8_t v) {
        return v | uint8_t(1 << bit);
    }
};

// Undocumented NMOS combinations: a shift or step of memory, then an
// operation of A with the new byte.
struct SLO {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        v = ASL::modify<Chip>(cpu, v);
        ORA::read(cpu, v);
        return v;
    }
};
struct RLA {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        v = ROL::modify<Chip>(cpu, v);
        AND::read(cpu, v);
        return v;
    }
};
struct SRE {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        v = LSR::modify<Chip>(cpu, v);
        EOR::read(cpu, v);
        return v;
    }
};
struct RRA {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        v = ROR::modify<Chip>(cpu, v);
        add<Chip>(cpu, v);
        return v;
    }
};
struct DCP {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        --v;
        compare(cpu, cpu.A, v);
        return v;
    }
};
struct ISC {
    template <class Chip>
    static CPU_INLINE uint8_t modify(Core &cpu, uint8_t v) {
        ++v;
        subtract<Chip>(cpu, v);
        return v;
    }
};

// ---- Implied operations ----------------------------------------------------

struct CLC {
    static CPU_INLINE void apply(Core &cpu) { cpu.C = false; }
};
struct SEC {
    static CPU_INLINE void apply(Core &cpu) { cpu.C = true; }
};
// Both chips poll IRQ before CLI, SEI or PLP changes I: with IRQ asserted,
// the poll at the end of the instruction still sees the old I, so an IRQ
// waiting for CLI comes one instruction later, and one arriving with SEI is
// still taken (with I set on the stack).
CPU_INLINE void poll_with_old_i(Core &cpu) {
    if (cpu.state->irq_line) {
        cpu.state->poll_i = cpu.I;
        cpu.state->limit = 0;
    }
}

struct CLI {
    static CPU_INLINE void apply(Core &cpu) {
        poll_with_old_i(cpu);
        cpu.I = false;
    }
};
struct SEI {
    static CPU_INLINE void apply(Core &cpu) {
        poll_with_old_i(cpu);
        cpu.I = true;
    }
};
struct CLD {
    static CPU_INLINE void apply(Core &cpu) { cpu.D = false; }
};
struct SED {
    static CPU_INLINE void apply(Core &cpu) { cpu.D = true; }
};
struct CLV {
    static CPU_INLINE void apply(Core &cpu) { cpu.V = false; }
};
struct TAX {
    static CPU_INLINE void apply(Core &cpu) {
        cpu.X = cpu.A;
        cpu.set_nz(cpu.X);
    }
};
struct TAY {
    static CPU_INLINE void apply(Core &cpu) {
        cpu.Y = cpu.A;
        cpu.set_nz(cpu.Y);
    }
};
struct TXA {
    static CPU_INLINE void apply(Core &cpu) {
        cpu.A = cpu.X;
        cpu.set_nz(cpu.A);
    }
};
struct TYA {
    static CPU_INLINE void apply(Core &cpu) {
        cpu.A = cpu.Y;
        cpu.set_nz(cpu.A);
    }
};
struct TSX {
    static CPU_INLINE void apply(Core &cpu) {
        cpu.X = cpu.S;
        cpu.set_nz(cpu.X);
    }
};
struct TXS {
    static CPU_INLINE void apply(Core &cpu) { cpu.S = cpu.X; }
};
struct INX {
    static CPU_INLINE void apply(Core &cpu) { cpu.set_nz(++cpu.X); }
};
struct INY {
    static CPU_INLINE void apply(Core &cpu) { cpu.set_nz(++cpu.Y); }
};
struct DEX {
    static CPU_INLINE void apply(Core &cpu) { cpu.set_nz(--cpu.X); }
};
struct DEY {
    static CPU_INLINE void apply(Core &cpu) { cpu.set_nz(--cpu.Y); }
};

// ---- Stack operations ------------------------------------------------------

struct PHA {
    static CPU_INLINE uint8_t value(Core &cpu) { return cpu.A; }
};
struct PHX {
    static CPU_INLINE uint8_t value(Core &cpu) { return cpu.X; }
};
struct PHY {
    static CPU_INLINE uint8_t value(Core &cpu) { return cpu.Y; }
};
struct PHP {
    static CPU_INLINE uint8_t value(Core &cpu) { return cpu.packed_p(true); }
};
struct PLA {
    static CPU_INLINE void pull(Core &cpu, uint8_t v) {
        cpu.A = v;
        cpu.set_nz(v);
    }
};
struct PLX {
    static CPU_INLINE void pull(Core &cpu, uint8_t v) {
        cpu.X = v;
        cpu.set_nz(v);
    }
};
struct PLY {
    static CPU_INLINE void pull(Core &cpu, uint8_t v) {
        cpu.Y = v;
        cpu.set_nz(v);
    }
};
struct PLP {
    static CPU_INLINE void pull(Core &cpu, uint8_t v) {
        poll_with_old_i(cpu);
        cpu.unpack_p(v);
    }
};

// ---- Branch conditions -----------------------------------------------------

struct BPL {
    static CPU_INLINE bool taken(const Core &cpu) { return !cpu.N(); }
};
struct BMI {
    static CPU_INLINE bool taken(const Core &cpu) { return cpu.N(); }
};
struct BVC {
    static CPU_INLINE bool taken(const Core &cpu) { return !cpu.V; }
};
struct BVS {
    static CPU_INLINE bool taken(const Core &cpu) { return cpu.V; }
};
struct BCC {
    static CPU_INLINE bool taken(const Core &cpu) { return !cpu.C; }
};
struct BCS {
    static CPU_INLINE bool taken(const Core &cpu) { return cpu.C; }
};
struct BNE {
    static CPU_INLINE bool taken(const Core &cpu) { return !cpu.Z(); }
};
struct BEQ {
    static CPU_INLINE bool taken(const Core &cpu) { return cpu.Z(); }
};
struct BRA {
    static CPU_INLINE bool taken(const Core &) { return true; }
};
// BBRn and BBSn test one bit of a zero-page byte.
template <int bit, bool set>
struct BitTest {
    static CPU_INLINE bool taken(uint8_t v) { return bool(v & (1 << bit)) == set; }
};

// Placeholder for table lines whose shape needs no operation.
struct None {};

}  // namespace cpu
