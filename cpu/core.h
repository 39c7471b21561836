// The processor's register file, its bus and the static record of a module.
// Everything here is inlined into the instruction loop: the registers live in
// a local Core while instructions run and go back to the record only when the
// host can look at them (inside hostloop, or through the getters).
#pragma once

#include "tessary/plugin.h"

#include <stdint.h>

#define CPU_INLINE inline __attribute__((always_inline))

namespace cpu {

// The two chips the decoder tables describe.
struct Nmos6502 {
    static constexpr bool cmos = false;
};
struct Wdc65c02 {
    static constexpr bool cmos = true;
};

// Registers named as in the data sheet; the flags are fields of their own and
// are packed into P only when pushed or read.
struct Registers {
    uint16_t PC;
    uint8_t A, X, Y, S;
    bool N, V, D, I, Z, C;
    // A halting NMOS opcode or STP stopped the chip; only a reset restarts it.
    bool halted;
    // WAI: the chip sleeps until an interrupt line asks for it.
    bool waiting;
};

// Status register bits.
enum : uint8_t {
    FLAG_C = 0x01,
    FLAG_Z = 0x02,
    FLAG_I = 0x04,
    FLAG_D = 0x08,
    FLAG_B = 0x10,
    FLAG_UNUSED = 0x20,
    FLAG_V = 0x40,
    FLAG_N = 0x80,
};

// The one static record of a processor module.
struct CpuState {
    Registers regs;
    uint64_t cycles;    // every cycle since cpuinit
    uint64_t deadline;  // the next multiple of rate at which hostloop is due
    // The instruction loop leaves its fast path once cycles reach this: the
    // deadline, or 0 when something needs a look between instructions (an
    // interrupt line, a halted chip). Kept in the record, not the loop, so
    // that a device raising a line in the middle of an instruction is seen.
    uint64_t limit;
    uint32_t rate;
    bool irq_line;     // IRQ held asserted by some device
    bool nmi_line;     // NMI held asserted
    bool nmi_pending;  // a release-to-assert edge of NMI not yet taken
    // The I flag the next interrupt poll sees, when CLI, SEI or PLP has just
    // changed it (-1: the poll sees I as it stands). The chip polls before
    // those instructions change I, so their effect on IRQ comes one
    // instruction late.
    int8_t poll_i;
    tessary_memread_fn memread;
    tessary_memwrite_fn memwrite;
    tessary_hostloop_fn hostloop;
};

// The working copy of the registers plus the bus, used while instructions run.
// The fields are copied one by one to and from the record: copied as one
// aggregate, the compiler would pack and unpack them around every instruction.
//
// N and Z are kept as the bytes they come from (N is bit 7 of n_result, Z
// is set when z_result is 0): most instructions then only store their result.
struct Core {
    uint16_t PC;
    uint8_t A, X, Y, S;
    uint8_t n_result, z_result;
    bool V, D, I, C;
    bool halted, waiting;
    uint64_t cycles;
    CpuState *state;
    tessary_memread_fn memread;
    tessary_memwrite_fn memwrite;

    // Every cycle of the chip is one bus access. The count is published before
    // the access so that a device timing itself by cpugetcycles (the paddles)
    // sees the cycle of the access itself.
    CPU_INLINE uint8_t read(uint16_t address) {
        state->cycles = ++cycles;
        return uint8_t(memread(address));
    }
    CPU_INLINE void write(uint16_t address, uint8_t value) {
        state->cycles = ++cycles;
        memwrite(address, value);
    }
    CPU_INLINE uint8_t fetch() { return read(PC++); }
    CPU_INLINE void push(uint8_t value) {
        write(uint16_t(0x100 | S), value);
        --S;
    }
    CPU_INLINE uint8_t pull() {
        ++S;
        return read(uint16_t(0x100 | S));
    }
    CPU_INLINE bool N() const { return n_result & 0x80; }
    CPU_INLINE bool Z() const { return z_result == 0; }
    CPU_INLINE void set_n(bool n) { n_result = n ? 0x80 : 0; }
    CPU_INLINE void set_z(bool z) { z_result = z ? 0 : 1; }
    CPU_INLINE void set_nz(uint8_t value) { n_result = z_result = value; }
    // P as pushed: bit 5 is always 1, B tells BRK/PHP from an interrupt.
    CPU_INLINE uint8_t packed_p(bool brk) const {
        return uint8_t((n_result & FLAG_N) | (V ? FLAG_V : 0) | FLAG_UNUSED | (brk ? FLAG_B : 0) |
                       (D ? FLAG_D : 0) | (I ? FLAG_I : 0) | (Z() ? FLAG_Z : 0) | (C ? FLAG_C : 0));
    }
    CPU_INLINE void unpack_p(uint8_t p) {
        set_n(p & FLAG_N);
        V = p & FLAG_V;
        D = p & FLAG_D;
        I = p & FLAG_I;
        set_z(p & FLAG_Z);
        C = p & FLAG_C;
    }
};

CPU_INLINE void load_registers(Core &cpu, const Registers &regs) {
    cpu.PC = regs.PC;
    cpu.A = regs.A;
    cpu.X = regs.X;
    cpu.Y = regs.Y;
    cpu.S = regs.S;
    cpu.set_n(regs.N);
    cpu.V = regs.V;
    cpu.D = regs.D;
    cpu.I = regs.I;
    cpu.set_z(regs.Z);
    cpu.C = regs.C;
    cpu.halted = regs.halted;
    cpu.waiting = regs.waiting;
}

CPU_INLINE void store_registers(Registers &regs, const Core &cpu) {
    regs.PC = cpu.PC;
    regs.A = cpu.A;
    regs.X = cpu.X;
    regs.Y = cpu.Y;
    regs.S = cpu.S;
    regs.N = cpu.N();
    regs.V = cpu.V;
    regs.D = cpu.D;
    regs.I = cpu.I;
    regs.Z = cpu.Z();
    regs.C = cpu.C;
    regs.halted = cpu.halted;
    regs.waiting = cpu.waiting;
}

CPU_INLINE Core load_core(CpuState &state) {
    Core cpu;
    load_registers(cpu, state.regs);
    cpu.cycles = state.cycles;
    cpu.state = &state;
    cpu.memread = state.memread;
    cpu.memwrite = state.memwrite;
    return cpu;
}

CPU_INLINE void store_core(CpuState &state, const Core &cpu) {
    store_registers(state.regs, cpu);
    state.cycles = cpu.cycles;
}

}  // namespace cpu
