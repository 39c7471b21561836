// Interrupts: the IRQ and NMI inputs, the seven-cycle sequence that enters a
// handler, and the poll the chip makes at each instruction boundary.
//
// IRQ is a level: taken at a boundary while asserted and I is clear. NMI is
// an edge: each release-to-assert change is taken once, whatever I says. A
// line that changes in the middle of an instruction counts at the boundary
// that ends it.
#pragma once

#include "core.h"

namespace cpu {

constexpr uint16_t NMI_VECTOR = 0xFFFA;
constexpr uint16_t IRQ_VECTOR = 0xFFFE;

// The common end of BRK and of an interrupt: PC and P pushed (B tells BRK
// from an interrupt, bit 5 is always 1), I set, the vector fetched. The
// 65C02 also leaves decimal mode. On the NMOS chip an NMI edge seen by the
// time P is pushed takes over the vector fetch: the IRQ or BRK is lost (its
// P is on the stack, B and all) and the NMI is consumed. The 65C02 keeps
// its own vector and takes the NMI at the next boundary, before the
// handler's first instruction.
template <class Chip>
CPU_INLINE void enter_handler(Core &cpu, bool brk, uint16_t vector) {
    cpu.push(uint8_t(cpu.PC >> 8));
    cpu.push(uint8_t(cpu.PC));
    cpu.push(cpu.packed_p(brk));
    cpu.I = true;
    if constexpr (Chip::cmos) {
        cpu.D = false;
    } else if (vector == IRQ_VECTOR && cpu.state->nmi_pending) {
        cpu.state->nmi_pending = false;
        vector = NMI_VECTOR;
    }
    const uint8_t low = cpu.read(vector);
    cpu.PC = uint16_t(low | cpu.read(uint16_t(vector + 1)) << 8);
}

// IRQ and NMI: two idle reads of PC, which the chip does not advance, then
// the pushes and the vector: seven cycles.
template <class Chip>
CPU_INLINE void interrupt_sequence(Core &cpu, uint16_t vector) {
    cpu.read(cpu.PC);
    cpu.read(cpu.PC);
    enter_handler<Chip>(cpu, false, vector);
}

// What the poll does not settle leaves the loop's fast path closed: an IRQ
// held while I is clear (after CLI's late poll), a chip that is not running.
inline bool needs_attention(const CpuState &state) {
    return state.nmi_pending || (state.irq_line && !state.regs.I) || state.regs.halted ||
           state.regs.waiting;
}

// The poll at an instruction boundary, on the registers in the record; the
// end of an interrupt entry counts as a boundary too, so an NMI that came
// during an IRQ entry follows at once. WAI ends on an asserted IRQ even while
// I masks it; the chip then simply goes on with the next instruction.
// Returns whether it entered a handler.
template <class Chip>
bool poll_interrupts(CpuState &state) {
    const bool masked = state.poll_i >= 0 ? state.poll_i != 0 : state.regs.I;
    state.poll_i = -1;
    if (state.regs.halted) return false;
    if (state.regs.waiting) {
        if (!state.nmi_pending && !state.irq_line) return false;
        state.regs.waiting = false;
    }
    uint16_t vector;
    if (state.nmi_pending) {
        state.nmi_pending = false;
        vector = NMI_VECTOR;
    } else if (state.irq_line && !masked) {
        vector = IRQ_VECTOR;
    } else {
        return false;
    }
    Core cpu = load_core(state);
    interrupt_sequence<Chip>(cpu, vector);
    store_core(state, cpu);
    return true;
}

// The two input lines, as the host drives them: nonzero asserts.
inline void set_irq_line(CpuState &state, int level) {
    state.irq_line = level != 0;
    if (state.irq_line) state.limit = 0;
}

inline void set_nmi_line(CpuState &state, int level) {
    const bool asserted = level != 0;
    if (asserted && !state.nmi_line) {
        state.nmi_pending = true;
        state.limit = 0;
    }
    state.nmi_line = asserted;
}

}  // namespace cpu
