// The processor's saved state: a small versioned record, little-endian byte
// by byte, so that a state written on one build reads back on another.
//
//   0  "T65" and the chip: 'N' (NMOS 6502) or 'C' (65C02)
//   4  format version, 16 bits      6  record size, 16 bits
//   8  PC, 16 bits                 10  A, X, Y, S
//  14  P as the chip pushes it (B and bit 5 set)
//  15  run state: 0 running, 1 stopped (STP, halting opcode), 2 in WAI
//  16  IRQ line, NMI line, NMI edge pending (0 or 1 each)
//  19  I flag the next interrupt poll sees: 0, 1, or $FF for the current I
//  20  cycle count, 64 bits        28  next hostloop cycle, 64 bits
//  36  hostloop rate, 32 bits
//
// The bus and hostloop functions are the host's and are never saved.
#pragma once

#include "core.h"

namespace cpu {

constexpr int STATE_SIZE = 40;
constexpr int STATE_VERSION = 1;

template <class Chip>
constexpr uint8_t state_chip_tag = Chip::cmos ? 'C' : 'N';

namespace saved {

inline void put(uint8_t *at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

inline uint64_t get(const uint8_t *at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint64_t(at[i]) << (8 * i);
    return value;
}

}  // namespace saved

template <class Chip>
int save_state(const CpuState &state, uint8_t *buffer, int size) {
    if (!buffer || size != STATE_SIZE) return TESSARY_FAIL;
    using saved::put;
    const Registers &regs = state.regs;
    buffer[0] = 'T';
    buffer[1] = '6';
    buffer[2] = '5';
    buffer[3] = state_chip_tag<Chip>;
    put(buffer + 4, STATE_VERSION, 2);
    put(buffer + 6, STATE_SIZE, 2);
    put(buffer + 8, regs.PC, 2);
    buffer[10] = regs.A;
    buffer[11] = regs.X;
    buffer[12] = regs.Y;
    buffer[13] = regs.S;
    Core cpu;
    load_registers(cpu, regs);
    buffer[14] = cpu.packed_p(true);
    buffer[15] = regs.halted ? 1 : regs.waiting ? 2 : 0;
    buffer[16] = state.irq_line;
    buffer[17] = state.nmi_line;
    buffer[18] = state.nmi_pending;
    buffer[19] = state.poll_i < 0 ? 0xFF : uint8_t(state.poll_i);
    put(buffer + 20, state.cycles, 8);
    put(buffer + 28, state.deadline, 8);
    put(buffer + 36, state.rate, 4);
    return TESSARY_OK;
}

// Checks everything before changing anything: a record of another chip,
// version or size, or with a value the processor could never have saved,
// is refused and the running state stays as it was.
template <class Chip>
int load_state(CpuState &state, const uint8_t *buffer, int size) {
    using saved::get;
    if (!buffer || size != STATE_SIZE) return TESSARY_FAIL;
    if (buffer[0] != 'T' || buffer[1] != '6' || buffer[2] != '5' ||
        buffer[3] != state_chip_tag<Chip> || get(buffer + 4, 2) != STATE_VERSION ||
        get(buffer + 6, 2) != STATE_SIZE)
        return TESSARY_FAIL;
    const uint8_t run_state = buffer[15], poll_i = buffer[19];
    const uint64_t cycles = get(buffer + 20, 8), deadline = get(buffer + 28, 8);
    const uint32_t rate = uint32_t(get(buffer + 36, 4));
    if (run_state > 2 || buffer[16] > 1 || buffer[17] > 1 || buffer[18] > 1 ||
        (poll_i > 1 && poll_i != 0xFF) || rate == 0 || deadline > cycles + rate)
        return TESSARY_FAIL;

    Registers &regs = state.regs;
    Core cpu;
    load_registers(cpu, regs);
    cpu.unpack_p(buffer[14]);
    store_registers(regs, cpu);
    regs.PC = uint16_t(get(buffer + 8, 2));
    regs.A = buffer[10];
    regs.X = buffer[11];
    regs.Y = buffer[12];
    regs.S = buffer[13];
    regs.halted = run_state == 1;
    regs.waiting = run_state == 2;
    state.irq_line = buffer[16];
    state.nmi_line = buffer[17];
    state.nmi_pending = buffer[18];
    state.poll_i = poll_i == 0xFF ? -1 : int8_t(poll_i);
    state.cycles = cycles;
    state.deadline = deadline;
    state.rate = rate;
    state.limit = 0;
    return TESSARY_OK;
}

}  // namespace cpu
