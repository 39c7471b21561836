// The memory map: every access of the processor and of a card doing DMA goes
// through memread and memwrite; the trace and the disassembler look through
// bus_peek, which changes nothing.
#pragma once

#include "host/host_state.h"

// The full CPU-visible read and write in the machine's mode, whichever it is
// (DMA cards are bound before the mode is known; see host/dma.h).
int memread(int address);
void memwrite(int address, int value);

// The same dispatch with the mode fixed, handed to the CPU module.
int memread_iiplus(int address);
void memwrite_iiplus(int address, int value);
int memread_iie(int address);
void memwrite_iie(int address, int value);

// Settles, once the slots are linked and the mode is known, everything the
// bus would otherwise decide per access: the mode's dispatch and the list
// of override hooks to offer each access. When every card in the override
// pass declares the ranges it can claim (overrideranges, asked here), an
// access is offered only to the cards whose ranges cover its page; the
// results are those of the full pass.
void bus_prepare();

// The most ranges a card may declare.
inline constexpr int kMaxOverrideRanges = 16;

// The byte the processor would read at `address` (0-255), without acting:
// no soft switch moves, no override hook or card register is asked, the
// expansion space keeps its owner and the pacing its state. Cards' ROM pages
// ($Cn00-$CnFF, and $C800-$CFFF of the owner) count as memory and are read
// through read256/read2048. Where a read would act, the peek gives what the
// read would most plausibly show:
// - $C000-$C01F: the keyboard latch as the console holds it (strobe bit
//   clear from $C010 on), with the IIe's status bit ORed in at $C011-$C01F;
// - $C061-$C06D: buttons, apple keys and paddle timers as they stand;
// - $C07E/$C07F (IIe): IOUDIS and double hi-res, as a read gives them;
// - a card's registers $C090-$C0FF, the language card switches, the speaker,
//   the display switches, $C070 and an empty slot's ROM page: 0;
// - $C800-$CFFF with an empty owner slot: $FF.
// Override hooks may act, so a card laying RAM or ROM over $D000-$FFFF (a
// language card or firmware card in the II Plus) is not seen: the peek shows
// the host's own memory there.
int bus_peek(int address);

// Points the console and processor routines the bus calls, where none is
// bound yet, at the host's stand-ins: display writes and switches go
// nowhere, the keyboard reads 0, the cycle counter 0. Lets a card move
// memory from dmainit, before the console and the processor are bound.
void bus_stand_in();

// After ttydeinit: the console's routines are no longer called.
void bus_release_console();
