// cpu6502: the NMOS 6502 of the Apple II Plus, undocumented opcodes included,
// cycle for cycle and access for access.
#define CPU_DECODE_TABLE "decode_6502.h"
#include "run.h"

TESSARY_MODULE_INFO("6502", "NMOS 6502", "nmos6502", "1.00",
                    "6502 processor with the undocumented opcodes, cycle-exact with the\n"
                    "chip's bus accesses. Copyright (c) 2026 the Tessary developers");

static cpu::CpuState processor;

TESSARY_CPU_EXPORTS(nmos6502, cpu::Nmos6502, processor);
