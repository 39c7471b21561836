// The IRQ and NMI lines of the bus: up to 32 sources each (a card uses its
// slot number), wired together as on the real machine, where any device
// pulling the line low holds it. The processor hears only the line.
#pragma once

#include "host/host_state.h"

inline constexpr int kInterruptSources = 32;

// Source `source` (0-31; others are ignored) holds the line (level nonzero)
// or lets go. The processor's cpuirq/cpunmi is called only when the line as
// a whole changes, and not at all when the processor lacks the input.
void interrupt_irq(int source, int level);
void interrupt_nmi(int source, int level);

// Tells a freshly started processor the lines as they stand (cpuinit clears
// its idea of them): calls cpuirq/cpunmi only for a line that is held.
void interrupts_connect();
