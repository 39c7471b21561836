// Module exports declared with the interface's macros: the build test
// compiles this file once per CASE and expects every case but 0 to fail,
// each with one export defined under a signature the interface does not
// give it. Case 0, the right signatures, must compile.
#include "tessary/plugin.h"

TESSARY_SLOT_EXPORTS(fxsig);
TESSARY_SLOT_EXPORT(fxsig, overrideranges);
TESSARY_SLOT_EXPORT(fxsig, statesave);
TESSARY_CONSOLE_EXPORT(fxsig, ttyinit);
TESSARY_CPU_EXPORT(fxsig, cpugetcycles);
TESSARY_CPU_EXPORT(fxsig, cpuirq);

#if CASE == 1  // one argument too many
int fxsig_read16(int address, int value) { return address + value; }
#elif CASE == 2  // the wrong result type
void fxsig_reset(void) {}
#elif CASE == 3  // a cycle count as a signed int
int fxsig_loop(int cycles) { return cycles; }
#elif CASE == 4  // the range table by value
int fxsig_overrideranges(TessaryRange ranges, int max) { return ranges.first + max; }
#elif CASE == 5  // a writable buffer where the host hands a const one... and the reverse
int fxsig_statesave(const uint8_t *buffer, int size) { return buffer[0] + size; }
#elif CASE == 6  // the console's record untyped
int fxsig_ttyinit(void *state) { return state != nullptr; }
#elif CASE == 7  // the cycle count cut to an int
int fxsig_cpugetcycles(void) { return 0; }
#elif CASE == 8  // a data export of another type
const char fxsig_preload_size = 0;
#else
int fxsig_read16(int address) { return address; }
int fxsig_reset(void) { return 0; }
int fxsig_loop(uint32_t cycles) { return static_cast<int>(cycles); }
int fxsig_overrideranges(TessaryRange *, int) { return 0; }
int fxsig_statesave(uint8_t *buffer, int size) { return buffer[0] + size; }
int fxsig_ttyinit(MachineState *state) { return state != nullptr; }
uint32_t fxsig_cpugetcycles(void) { return 0; }
int fxsig_cpuirq(int level) { return level; }
uint16_t fxsig_preload_size = 0;
#endif
