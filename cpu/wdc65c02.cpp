// cpu65c02: the WDC W65C02S, cycle for cycle and access for access.
#define CPU_DECODE_TABLE "decode_65c02.h"
#include "run.h"

TESSARY_MODULE_INFO("6502", "WDC 65C02", "wdc65c02", "1.00",
                    "65C02 processor, cycle-exact with the chip's bus accesses.\n"
                    "Copyright (c) 2026 the Tessary developers");

static cpu::CpuState processor;

TESSARY_CPU_EXPORTS(wdc65c02, cpu::Wdc65c02, processor);
