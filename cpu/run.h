// The instruction loop and the eighteen operations of a processor module,
// over the static record the module hands in.
#pragma once

#include "save_state.h"
#include "shapes.h"

#include <type_traits>

namespace cpu {

// The first multiple of rate after `now`, counted from the old deadline:
// multiples passed inside one instruction give a single hostloop call and
// the calls never drift off the grid.
inline uint64_t next_deadline(uint64_t deadline, uint32_t rate, uint64_t now) {
    return deadline + ((now - deadline) / rate + 1) * rate;
}

// Everything between two instructions that the fast path leaves out: the
// hostloop call when its cycle has come, the interrupt poll, a chip that
// stopped or sleeps (which makes no bus cycles while the machine's time goes
// on). Works on the record; returns nonzero when hostloop stops the run.
template <class Chip>
int between_instructions(CpuState &state) {
    for (;;) {
        if (state.cycles >= state.deadline) {
            state.deadline = next_deadline(state.deadline, state.rate, state.cycles);
            if (state.hostloop() != 0) {
                state.limit = 0;
                return 1;
            }
        }
        while (poll_interrupts<Chip>(state)) {
        }
        if (!state.regs.halted && !state.regs.waiting) break;
        if (state.cycles < state.deadline) state.cycles = state.deadline;
    }
    state.limit = needs_attention(state) ? 0 : state.deadline;
    return 0;
}

// Runs until hostloop returns non-zero. The registers live in a local Core;
// they go back to the record between instructions whenever the slow path
// runs, where the host may read them, reset the processor or change the
// rate. The record is a template argument, so it is addressed as the fixed
// object it is and costs no register.
//
// Each opcode's code ends with its own check of the limit and its own jump
// to the next opcode's code. With the labels-as-values extension of g++ and
// clang each of those jumps is an indirect jump of its own, which the branch
// predictor learns per opcode; elsewhere they all go through one switch.
// g++ runs the 6502 code about a tenth slower through the switch; clang
// merges the jumps into one either way.
#if defined(__GNUC__) && !defined(TESSARY_CPU_SWITCH_DISPATCH)
#define CPU_DISPATCH_BY_LABEL 1
#endif

template <class Chip, CpuState &state>
int run() {
    Core cpu;
#if CPU_DISPATCH_BY_LABEL
#define OP(code, shape, mode, ...) &&op_##code,
    static const void *const dispatch[256] = {
#include CPU_DECODE_TABLE
    };
#undef OP
#define DISPATCH(opcode) goto *dispatch[opcode]
#else
    uint8_t opcode;
#define DISPATCH(next) \
    do {               \
        opcode = next; \
        goto decode;   \
    } while (0)
#endif

#define NEXT_INSTRUCTION                            \
    do {                                            \
        if (cpu.cycles >= state.limit) [[unlikely]] \
            goto slow_path;                         \
        DISPATCH(cpu.fetch());                      \
    } while (0)

    goto boundary;  // the first poll and the first instruction fetch
slow_path:
    store_core(state, cpu);
boundary:
    if (between_instructions<Chip>(state) != 0) return 0;
    cpu = load_core(state);
    DISPATCH(cpu.fetch());

#if !CPU_DISPATCH_BY_LABEL
decode:
    switch (opcode) {
#define OP(code, shape, mode, ...) \
    case code:                     \
        goto op_##code;
#include CPU_DECODE_TABLE
#undef OP
    }
#endif

#define OP(code, shape, mode, ...)                   \
    op_##code : shape<Chip, mode, __VA_ARGS__>(cpu); \
    NEXT_INSTRUCTION;
#include CPU_DECODE_TABLE
#undef OP
#undef NEXT_INSTRUCTION
#undef DISPATCH
}

// A reset also forgets an NMI edge not yet taken and ends WAI and STP.
template <class Chip>
void reset(CpuState &state) {
    Core cpu = load_core(state);
    reset_sequence<Chip>(cpu);
    store_core(state, cpu);
    state.nmi_pending = false;
    state.poll_i = -1;
    state.limit = 0;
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
    state.poll_i = -1;
}

inline void set_rate(CpuState &state, int rate) {
    state.rate = rate > 0 ? uint32_t(rate) : 1;
    state.deadline = state.cycles + state.rate;
    state.limit = 0;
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
    state.limit = 0;
}

}  // namespace cpu

// Defines the exports of a processor module, each named
// <prefix>_<operation>, over the module's one static record: the eighteen
// operations every processor has, then the interrupt inputs and the state.
// Each is declared from the interface's function type first, so a definition
// that strays from it does not compile.
#define TESSARY_CPU_EXPORTS(prefix, Chip, state)                                                  \
    TESSARY_CPU_EXPORT(prefix, cpuinit);                                                          \
    TESSARY_EXPORT int prefix##_cpuinit(tessary_memwrite_fn memwrite, tessary_memread_fn memread, \
                                        tessary_hostloop_fn hostloop) {                           \
        cpu::init(state, memwrite, memread, hostloop);                                            \
        return TESSARY_OK;                                                                        \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, cpureset);                                                         \
    TESSARY_EXPORT int prefix##_cpureset(void) {                                                  \
        cpu::reset<Chip>(state);                                                                  \
        return TESSARY_OK;                                                                        \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, cpurun);                                                           \
    TESSARY_EXPORT int prefix##_cpurun(void) { return cpu::run<Chip, state>(); }                  \
    TESSARY_CPU_EXPORT(prefix, cpusetrate);                                                       \
    TESSARY_EXPORT int prefix##_cpusetrate(int rate) {                                            \
        cpu::set_rate(state, rate);                                                               \
        return TESSARY_OK;                                                                        \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, cpugetrate);                                                       \
    TESSARY_EXPORT int prefix##_cpugetrate(void) { return int(state.rate); }                      \
    TESSARY_CPU_EXPORT(prefix, cpugetcycles);                                                     \
    TESSARY_EXPORT uint32_t prefix##_cpugetcycles(void) { return uint32_t(state.cycles); }        \
    TESSARY_CPU_EXPORT(prefix, cpuseta);                                                          \
    TESSARY_EXPORT int prefix##_cpuseta(int value) {                                              \
        state.regs.A = uint8_t(value);                                                            \
        return 0;                                                                                 \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, cpusetx);                                                          \
    TESSARY_EXPORT int prefix##_cpusetx(int value) {                                              \
        state.regs.X = uint8_t(value);                                                            \
        return 0;                                                                                 \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, cpusety);                                                          \
    TESSARY_EXPORT int prefix##_cpusety(int value) {                                              \
        state.regs.Y = uint8_t(value);                                                            \
        return 0;                                                                                 \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, cpusets);                                                          \
    TESSARY_EXPORT int prefix##_cpusets(int value) {                                              \
        state.regs.S = uint8_t(value);                                                            \
        return 0;                                                                                 \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, cpusetp);                                                          \
    TESSARY_EXPORT int prefix##_cpusetp(int value) {                                              \
        cpu::set_p(state, value);                                                                 \
        return 0;                                                                                 \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, cpusetpc);                                                         \
    TESSARY_EXPORT int prefix##_cpusetpc(int value) {                                             \
        state.regs.PC = uint16_t(value);                                                          \
        return 0;                                                                                 \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, cpugeta);                                                          \
    TESSARY_EXPORT int prefix##_cpugeta(void) { return state.regs.A; }                            \
    TESSARY_CPU_EXPORT(prefix, cpugetx);                                                          \
    TESSARY_EXPORT int prefix##_cpugetx(void) { return state.regs.X; }                            \
    TESSARY_CPU_EXPORT(prefix, cpugety);                                                          \
    TESSARY_EXPORT int prefix##_cpugety(void) { return state.regs.Y; }                            \
    TESSARY_CPU_EXPORT(prefix, cpugets);                                                          \
    TESSARY_EXPORT int prefix##_cpugets(void) { return state.regs.S; }                            \
    TESSARY_CPU_EXPORT(prefix, cpugetp);                                                          \
    TESSARY_EXPORT int prefix##_cpugetp(void) { return cpu::get_p(state); }                       \
    TESSARY_CPU_EXPORT(prefix, cpugetpc);                                                         \
    TESSARY_EXPORT int prefix##_cpugetpc(void) { return state.regs.PC; }                          \
    TESSARY_CPU_EXPORT(prefix, cpuirq);                                                           \
    TESSARY_EXPORT int prefix##_cpuirq(int level) {                                               \
        cpu::set_irq_line(state, level);                                                          \
        return 0;                                                                                 \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, cpunmi);                                                           \
    TESSARY_EXPORT int prefix##_cpunmi(int level) {                                               \
        cpu::set_nmi_line(state, level);                                                          \
        return 0;                                                                                 \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, statesize);                                                        \
    TESSARY_EXPORT int prefix##_statesize(void) { return cpu::STATE_SIZE; }                       \
    TESSARY_CPU_EXPORT(prefix, statesave);                                                        \
    TESSARY_EXPORT int prefix##_statesave(uint8_t *buffer, int size) {                            \
        return cpu::save_state<Chip>(state, buffer, size);                                        \
    }                                                                                             \
    TESSARY_CPU_EXPORT(prefix, stateload);                                                        \
    TESSARY_EXPORT int prefix##_stateload(const uint8_t *buffer, int size) {                      \
        return cpu::load_state<Chip>(state, buffer, size);                                        \
    }                                                                                             \
    static_assert(std::is_same_v<decltype(state), cpu::CpuState>, "one processor record")
