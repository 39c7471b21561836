// Runs one instruction on a freshly initialised module, logging its bus
// accesses: at rate 1 the hostloop comes after the first instruction and
// stops the run there.
#pragma once

#include "flat_bus.h"

#include <vector>

struct Poke {
    uint16_t address;
    uint8_t value;
};

struct Start {
    uint16_t pc = 0x0200;
    uint8_t a = 0, x = 0, y = 0, s = 0xFF, p = 0x00;
};

// The two modules, loaded once for the whole test program.
inline CpuModule &nmos() {
    static CpuModule module(CPU6502_PATH);
    return module;
}
inline CpuModule &cmos() {
    static CpuModule module(CPU65C02_PATH);
    return module;
}

struct StepResult {
    std::vector<BusAccess> accesses;
    uint32_t cycles;
};

inline StepResult step_one(CpuModule &cpu, const Start &start, const std::vector<uint8_t> &code,
                           const std::vector<Poke> &pokes = {}) {
    FlatBus::clear();
    for (size_t i = 0; i < code.size(); ++i) FlatBus::memory[uint16_t(start.pc + i)] = code[i];
    for (const Poke &poke : pokes) FlatBus::memory[poke.address] = poke.value;
    cpu.cpuinit(FlatBus::memwrite, FlatBus::memread, FlatBus::hostloop);
    cpu.cpusetpc(start.pc);
    cpu.cpuseta(start.a);
    cpu.cpusetx(start.x);
    cpu.cpusety(start.y);
    cpu.cpusets(start.s);
    cpu.cpusetp(start.p);
    cpu.cpusetrate(1);
    const uint32_t before = cpu.cpugetcycles();
    FlatBus::read_noise = 0x7F00;  // only the low eight bits of a read count
    FlatBus::logging = true;
    FlatBus::on_hostloop = [] { return HOSTLOOP_STOP; };
    cpu.cpurun();
    FlatBus::logging = false;
    return {FlatBus::log, cpu.cpugetcycles() - before};
}
