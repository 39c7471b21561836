// A card, a console's and a processor's exports declared with the
// interface's macros. The build test builds this file as a module once per
// CASE and expects every case but 0 to fail: each defines one export with a
// signature the interface does not give it, either marked TESSARY_EXPORT
// (the compiler refuses the conflicting C function) or not (the C++
// overload leaves the export undefined and the link refuses). Case 0, every
// signature right, must build.
#include "tessary/plugin.h"

TESSARY_SLOT_EXPORTS(fxsig);
TESSARY_SLOT_EXPORT(fxsig, overrideranges);
TESSARY_SLOT_EXPORT(fxsig, statesave);
TESSARY_CONSOLE_EXPORT(fxsig, ttyinit);
TESSARY_CPU_EXPORT(fxsig, cpugetcycles);

#if CASE == 1  // one argument too many
TESSARY_EXPORT int fxsig_read16(int address, int value) { return address + value; }
#else
TESSARY_EXPORT int fxsig_read16(int address) { return address; }
#endif

#if CASE == 2  // no result
void fxsig_reset(void) {}
#else
TESSARY_EXPORT int fxsig_reset(void) { return 0; }
#endif

#if CASE == 3  // the cycle count as a signed int
TESSARY_EXPORT int fxsig_loop(int cycles) { return cycles; }
#else
TESSARY_EXPORT int fxsig_loop(uint32_t cycles) { return static_cast<int>(cycles); }
#endif

#if CASE == 4  // the range table by value, not marked as an export
int fxsig_overrideranges(TessaryRange ranges, int max) { return ranges.first + max; }
#else
TESSARY_EXPORT int fxsig_overrideranges(TessaryRange *, int) { return 0; }
#endif

#if CASE == 5  // the buffer to fill made const
TESSARY_EXPORT int fxsig_statesave(const uint8_t *buffer, int size) { return buffer[0] + size; }
#else
TESSARY_EXPORT int fxsig_statesave(uint8_t *buffer, int size) { return buffer[0] + size; }
#endif

#if CASE == 6  // the machine's record untyped, not marked as an export
int fxsig_ttyinit(void *state) { return state != nullptr; }
#else
TESSARY_EXPORT int fxsig_ttyinit(MachineState *state) { return state != nullptr; }
#endif

#if CASE == 7  // the cycle count cut to an int
TESSARY_EXPORT int fxsig_cpugetcycles(void) { return 0; }
#else
TESSARY_EXPORT uint32_t fxsig_cpugetcycles(void) { return 0; }
#endif

#if CASE == 8  // a data export of another type
const char fxsig_preload_size = 0;
#else
uint16_t fxsig_preload_size = 0;
#endif

const char *fxsig_preload_name = "";
uint8_t *fxsig_preload_ptr = nullptr;
TESSARY_EXPORT int fxsig_init(void) { return 0; }
TESSARY_EXPORT int fxsig_config(void) { return 0; }
TESSARY_EXPORT int fxsig_deinit(void) { return 0; }
TESSARY_EXPORT int fxsig_write16(int, int) { return 0; }
TESSARY_EXPORT int fxsig_read256(int) { return 0; }
TESSARY_EXPORT int fxsig_write256(int, int) { return 0; }
TESSARY_EXPORT int fxsig_read2048(int) { return 0; }
TESSARY_EXPORT int fxsig_write2048(int, int) { return 0; }
TESSARY_EXPORT int fxsig_override_rd(int) { return -1; }
TESSARY_EXPORT int fxsig_override_wr(int, int) { return -1; }
