/*
 * Reads the processor's registers, masks the PC to 16 bits and the rest to 8, prints them as one
 * hex line, then the disassembly at the PC.
 */
#include "host/trace.h"

#include <cstdio>

#include "host/disasm.h"
#include "host/host_state.h"

void tracedump() {
    const CpuBinding &cpu = host.cpu;
    int pc = cpu.cpugetpc() & 0xFFFF;
    int p = cpu.cpugetp() & 0xFF;
    int s = cpu.cpugets() & 0xFF;
    int y = cpu.cpugety() & 0xFF;
    int x = cpu.cpugetx() & 0xFF;
    int a = cpu.cpugeta() & 0xFF;
    std::printf("%04X- A=%02X X=%02X Y=%02X S=%02X P=%02X\n", pc, a, x, y, s, p);
    char line[kDisasmLineSize];
    disasm(line, pc);
    std::printf("%s\n", line);
}
