// Instruction shapes: the bus cycles an instruction makes after its opcode
// fetch, for each kind of instruction (read, write, read-modify-write, branch,
// stack, jumps, the odd ones), dummy accesses included. A shape takes the chip,
// an addressing mode and an algorithm, as one line of a decoder table names
// them.
#pragma once

#include "addressing.h"
#include "algorithms.h"
#include "interrupts.h"

#include <type_traits>

namespace cpu {

// Read the operand, then compute.
template <class Chip, class Mode, class Op>
CPU_INLINE void Read(Core &cpu) {
    const uint16_t address = Mode::template address<Chip, Access::read>(cpu);
    const uint8_t value = cpu.read(address);
    if constexpr (requires { Op::read(cpu, value); })
        Op::read(cpu, value);
    else
        Op::template read<Chip>(cpu, value, address);
}

template <class Chip, class Mode, class Op>
CPU_INLINE void Write(Core &cpu) {
    const uint16_t address = Mode::template address<Chip, Access::write>(cpu);
    cpu.write(address, Op::value(cpu));
}

// Read-modify-write: the NMOS chip writes the old byte back while it
// computes, the 65C02 reads it a second time instead.
template <class Chip, class Mode, class Op>
CPU_INLINE void Modify(Core &cpu) {
    const uint16_t address = Mode::template address<Chip, Access::modify>(cpu);
    const uint8_t value = cpu.read(address);
    if constexpr (Chip::cmos)
        cpu.read(address);
    else
        cpu.write(address, value);
    cpu.write(address, Op::template modify<Chip>(cpu, value));
}

// ASL A and the like: one idle cycle reading the next byte.
template <class Chip, class Mode, class Op>
CPU_INLINE void ModifyA(Core &cpu) {
    cpu.read(cpu.PC);
    cpu.A = Op::template modify<Chip>(cpu, cpu.A);
}

// Register operations: one idle cycle reading the next byte.
template <class Chip, class Mode, class Op>
CPU_INLINE void Internal(Core &cpu) {
    cpu.read(cpu.PC);
    Op::apply(cpu);
}

template <class Chip, class Mode, class Op>
CPU_INLINE void Push(Core &cpu) {
    cpu.read(cpu.PC);
    cpu.push(Op::value(cpu));
}

// A pull reads the stack once at the old pointer while it increments it.
template <class Chip, class Mode, class Op>
CPU_INLINE void Pull(Core &cpu) {
    cpu.read(cpu.PC);
    cpu.read(uint16_t(0x100 | cpu.S));
    Op::pull(cpu, cpu.pull());
}

// The taken branch's extra cycles: one reading the next opcode while the
// offset is added, one more when the target lies in another page, in which
// the NMOS chip reads the half-formed address (old page, new low byte).
template <class Chip>
CPU_INLINE void take_branch(Core &cpu, uint8_t offset) {
    cpu.read(cpu.PC);
    const uint16_t target = uint16_t(cpu.PC + int8_t(offset));
    if ((target ^ cpu.PC) & 0xFF00) {
        if constexpr (Chip::cmos)
            cpu.read(cpu.PC);
        else
            cpu.read(uint16_t((cpu.PC & 0xFF00) | (target & 0x00FF)));
    }
    cpu.PC = target;
}

template <class Chip, class Mode, class Cond>
CPU_INLINE void Branch(Core &cpu) {
    const uint8_t offset = cpu.fetch();
    if (Cond::taken(cpu)) take_branch<Chip>(cpu, offset);
}

// BBRn/BBSn $zp,target (65C02): read the byte, an idle cycle re-reading it,
// then the offset.
template <class Chip, class Mode, class Cond>
CPU_INLINE void BitBranch(Core &cpu) {
    const uint8_t pointer = cpu.fetch();
    const uint8_t value = cpu.read(pointer);
    cpu.read(pointer);
    const uint8_t offset = cpu.fetch();
    if (Cond::taken(value)) take_branch<Chip>(cpu, offset);
}

template <class Chip, class Mode, class Op>
CPU_INLINE void Jump(Core &cpu) {
    cpu.PC = Mode::template address<Chip, Access::read>(cpu);
}

// JSR: the low byte of the target, an idle stack read, the return address
// (last byte of the JSR) pushed, then the high byte of the target.
template <class Chip, class Mode, class Op>
CPU_INLINE void Call(Core &cpu) {
    const uint8_t low = cpu.fetch();
    cpu.read(uint16_t(0x100 | cpu.S));
    cpu.push(uint8_t(cpu.PC >> 8));
    cpu.push(uint8_t(cpu.PC));
    cpu.PC = uint16_t(low | cpu.read(cpu.PC) << 8);
}

template <class Chip, class Mode, class Op>
CPU_INLINE void ReturnFromSubroutine(Core &cpu) {
    cpu.read(cpu.PC);
    cpu.read(uint16_t(0x100 | cpu.S));
    const uint8_t low = cpu.pull();
    cpu.PC = uint16_t(low | cpu.pull() << 8);
    cpu.read(cpu.PC++);
}

template <class Chip, class Mode, class Op>
CPU_INLINE void ReturnFromInterrupt(Core &cpu) {
    cpu.read(cpu.PC);
    cpu.read(uint16_t(0x100 | cpu.S));
    cpu.unpack_p(cpu.pull());
    const uint8_t low = cpu.pull();
    cpu.PC = uint16_t(low | cpu.pull() << 8);
    // Unlike CLI and PLP, RTI's I counts at once for the poll that ends it.
    if (cpu.state->irq_line && !cpu.I) cpu.state->limit = 0;
}

// BRK skips its signature byte and enters its handler as an interrupt does,
// with B set in the pushed P.
template <class Chip, class Mode, class Op>
CPU_INLINE void Break(Core &cpu) {
    cpu.fetch();
    enter_handler<Chip>(cpu, true, 0xFFFE);
}

// The NMOS stores SHA, SHX, SHY and TAS: the byte is ANDed with the high
// byte of the base address plus one, and when the index crosses a page that
// byte also replaces the high byte of the address written.
template <class Chip, class Mode, class Op>
CPU_INLINE void StoreHigh(Core &cpu) {
    uint16_t base;
    uint8_t index;
    if constexpr (std::is_same_v<Mode, IndirectY>) {
        const uint8_t pointer = cpu.fetch();
        const uint8_t low = cpu.read(pointer);
        base = uint16_t(low | cpu.read(uint8_t(pointer + 1)) << 8);
        index = cpu.Y;
    } else {
        base = Absolute::address<Chip, Access::write>(cpu);
        index = cpu.*Mode::index_register;
    }
    uint16_t address = index_address<Chip, Access::write>(cpu, base, index, 0);
    const uint8_t value = Op::value(cpu) & uint8_t((base >> 8) + 1);
    if ((address ^ base) & 0xFF00) address = uint16_t(value << 8 | (address & 0x00FF));
    cpu.write(address, value);
}

// The 65C02's undefined opcodes in columns 3 and B: one cycle, no operand.
template <class Chip, class Mode, class Op>
CPU_INLINE void SkipOneCycle(Core &) {}

// The 65C02's undefined $5C: three bytes and eight cycles, the last five
// reading $FFxx with the operand's low byte.
template <class Chip, class Mode, class Op>
CPU_INLINE void SkipEightCycles(Core &cpu) {
    const uint8_t low = cpu.fetch();
    cpu.fetch();
    for (int i = 0; i < 5; ++i) cpu.read(uint16_t(0xFF00 | low));
}

// The NMOS halting opcodes: the opcode and the next byte are read, then the
// chip stops until reset. PC stays on the opcode, so a trace shows it.
template <class Chip, class Mode, class Op>
CPU_INLINE void Halt(Core &cpu) {
    cpu.read(cpu.PC);
    --cpu.PC;
    cpu.halted = true;
    cpu.state->limit = 0;
}

// WAI (65C02): two idle cycles reading the next byte, then the chip sleeps
// until IRQ (masked or not) or NMI asks for it.
template <class Chip, class Mode, class Op>
CPU_INLINE void Wait(Core &cpu) {
    cpu.read(cpu.PC);
    cpu.read(cpu.PC);
    cpu.waiting = true;
    cpu.state->limit = 0;
}

// STP (65C02): the same two cycles, then only a reset restarts the chip.
template <class Chip, class Mode, class Op>
CPU_INLINE void Stop(Core &cpu) {
    cpu.read(cpu.PC);
    cpu.read(cpu.PC);
    cpu.halted = true;
    cpu.state->limit = 0;
}

// The reset sequence: two idle reads at PC, three stack reads that move S
// as the pushes of an interrupt would, then the vector at $FFFC.
template <class Chip>
CPU_INLINE void reset_sequence(Core &cpu) {
    cpu.read(cpu.PC);
    cpu.read(cpu.PC);
    for (int i = 0; i < 3; ++i) {
        cpu.read(uint16_t(0x100 | cpu.S));
        --cpu.S;
    }
    cpu.I = true;
    if constexpr (Chip::cmos) cpu.D = false;
    cpu.halted = false;
    cpu.waiting = false;
    const uint8_t low = cpu.read(0xFFFC);
    cpu.PC = uint16_t(low | cpu.read(0xFFFD) << 8);
}

}  // namespace cpu
