// The instruction loop and the eighteen operations of a processor module,
// over the static record the module hands in.
#ifndef TESSARY_CPU_RUN_H
#define TESSARY_CPU_RUN_H

#include "shapes.h"

namespace cpu {

// The first multiple of rate after `now`, counted from the old deadline:
// multiples passed inside one instruction give a single hostloop call and
// the calls never drift off the grid.
inline uint64_t next_deadline(uint64_t deadline, uint32_t rate, uint64_t now) {
    return deadline + ((now - deadline) / rate + 1) * rate;
}

// Runs until hostloop returns non-zero. The registers live in a local Core;
// they go back to the record around each hostloop call, where the host may
// read them, reset the processor or change the rate.
//
// Each opcode's code ends with its own check of the hostloop deadline and
// its own jump through the dispatch table (GCC's labels as values), which
// the branch predictor learns per opcode, unlike one shared switch jump.
// The record is a template argument, so it is addressed as the fixed object
// it is and costs no register.
template <class Chip, CpuState &state>
int run() {
    Core cpu = load_core(state);
    const void *const *dispatch;
    if constexpr (Chip::cmos) {
#define OP(code, shape, mode, ...) &&cmos_##code,
        static const void *const table[256] = {
#include "decode_65c02.h"
        };
#undef OP
        dispatch = table;
    } else {
#define OP(code, shape, mode, ...) &&nmos_##code,
        static const void *const table[256] = {
#include "decode_6502.h"
        };
#undef OP
        dispatch = table;
    }

#define NEXT_INSTRUCTION                               \
    do {                                               \
        if (cpu.cycles >= cpu.deadline) [[unlikely]]   \
            goto between_instructions;                 \
        goto *dispatch[cpu.fetch()];                   \
    } while (0)

    NEXT_INSTRUCTION;
    if constexpr (Chip::cmos) {
#define OP(code, shape, mode, ...)           \
    cmos_##code:                             \
        shape<Chip, mode, __VA_ARGS__>(cpu); \
        NEXT_INSTRUCTION;
#include "decode_65c02.h"
#undef OP
    } else {
#define OP(code, shape, mode, ...)           \
    nmos_##code:                             \
        shape<Chip, mode, __VA_ARGS__>(cpu); \
        NEXT_INSTRUCTION;
#include "decode_6502.h"
#undef OP
    }

between_instructions:
    // A halted chip does nothing but let the machine's time go on.
    if (cpu.halted && cpu.cycles < state.deadline)
        cpu.cycles = state.deadline;
    if (cpu.cycles >= state.deadline) {
        state.deadline = next_deadline(state.deadline, state.rate, cpu.cycles);
        store_core(state, cpu);
        const int result = state.hostloop();
        cpu = load_core(state);
        if (result != 0)
            return 0;
    }
    cpu.deadline = cpu.halted ? 0 : state.deadline;
    NEXT_INSTRUCTION;
#undef NEXT_INSTRUCTION
}

template <class Chip>
void reset(CpuState &state) {
    Core cpu = load_core(state);
    reset_sequence<Chip>(cpu);
    store_core(state, cpu);
}

inline void init(CpuState &state, tessary_memwrite_fn memwrite, tessary_memread_fn memread,
                 tessary_hostloop_fn hostloop) {
    state = CpuState{};
    state.memwrite = memwrite;
    state.memread = memread;
    state.hostloop = hostloop;
    // S at 0 comes out of the first reset as $FD, as on a freshly powered chip.
    state.regs.I = true;
    state.rate = 65;
    state.deadline = state.rate;
}

inline void set_rate(CpuState &state, int rate) {
    state.rate = rate > 0 ? uint32_t(rate) : 1;
    state.deadline = state.cycles + state.rate;
}

inline int get_p(const CpuState &state) {
    Core cpu;
    load_registers(cpu, state.regs);
    return cpu.packed_p(true);
}

inline void set_p(CpuState &state, int value) {
    Core cpu;
    load_registers(cpu, state.regs);
    cpu.unpack_p(uint8_t(value));
    store_registers(state.regs, cpu);
}

} // namespace cpu

// Defines the eighteen exports of a processor module, each named
// <prefix>_<operation>, over the module's one static record.
#define TESSARY_CPU_EXPORTS(prefix, Chip, state)                                              \
    TESSARY_EXPORT int prefix##_cpuinit(tessary_memwrite_fn memwrite, tessary_memread_fn memread, \
                                        tessary_hostloop_fn hostloop) {                          \
        cpu::init(state, memwrite, memread, hostloop);                                           \
        return TESSARY_OK;                                                                       \
    }                                                                                             \
    TESSARY_EXPORT int prefix##_cpureset(void) {                                                 \
        cpu::reset<Chip>(state);                                                                 \
        return TESSARY_OK;                                                                       \
    }                                                                                             \
    TESSARY_EXPORT int prefix##_cpurun(void) { return cpu::run<Chip, state>(); }                   \
    TESSARY_EXPORT int prefix##_cpusetrate(int rate) {                                           \
        cpu::set_rate(state, rate);                                                              \
        return TESSARY_OK;                                                                       \
    }                                                                                             \
    TESSARY_EXPORT int prefix##_cpugetrate(void) { return int(state.rate); }                     \
    TESSARY_EXPORT uint32_t prefix##_cpugetcycles(void) { return uint32_t(state.cycles); }       \
    TESSARY_EXPORT int prefix##_cpuseta(int value) { state.regs.A = uint8_t(value); return 0; }  \
    TESSARY_EXPORT int prefix##_cpusetx(int value) { state.regs.X = uint8_t(value); return 0; }  \
    TESSARY_EXPORT int prefix##_cpusety(int value) { state.regs.Y = uint8_t(value); return 0; }  \
    TESSARY_EXPORT int prefix##_cpusets(int value) { state.regs.S = uint8_t(value); return 0; }  \
    TESSARY_EXPORT int prefix##_cpusetp(int value) { cpu::set_p(state, value); return 0; }       \
    TESSARY_EXPORT int prefix##_cpusetpc(int value) { state.regs.PC = uint16_t(value); return 0; } \
    TESSARY_EXPORT int prefix##_cpugeta(void) { return state.regs.A; }                           \
    TESSARY_EXPORT int prefix##_cpugetx(void) { return state.regs.X; }                           \
    TESSARY_EXPORT int prefix##_cpugety(void) { return state.regs.Y; }                           \
    TESSARY_EXPORT int prefix##_cpugets(void) { return state.regs.S; }                           \
    TESSARY_EXPORT int prefix##_cpugetp(void) { return cpu::get_p(state); }                      \
    TESSARY_EXPORT int prefix##_cpugetpc(void) { return state.regs.PC; }

#endif
