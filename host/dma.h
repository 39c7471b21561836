// What a card that moves memory itself (its init asked for DMA) is handed:
// memread and memwrite behind a bound on nesting. A transfer that reaches a
// card's own registers can start another transfer inside the first; past
// kDmaDepthLimit nested transfers a read gives $FF and a write is dropped,
// with one line on standard error the first time. The processor's accesses
// never nest and go straight to the bus without this count.
#pragma once

#include "host/host_state.h"

// Deep enough for one card's transfer to start another card's, and that one
// a third; far short of what the stack holds.
inline constexpr int kDmaDepthLimit = 4;

int dma_memread(int address);
void dma_memwrite(int address, int value);

// Calls the card's dmainit with dma_memwrite and dma_memread, after making
// the bus safe to use before the console and the processor are bound.
void dma_card_init(slot_dmainit_fn dmainit);

// Back to no transfer running and no message given (for tests).
void dma_clear();
