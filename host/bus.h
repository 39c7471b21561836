// The memory map: every access of the processor, of a card doing DMA and of
// the disassembler goes through memread and memwrite.
#pragma once

#include "host/host_state.h"

// The full CPU-visible read and write in the machine's mode. These two are
// what DMA cards receive (they are bound before the mode is known).
int memread(int address);
void memwrite(int address, int value);

// The same dispatch with the mode fixed, handed to the CPU module.
int memread_iiplus(int address);
void memwrite_iiplus(int address, int value);
int memread_iie(int address);
void memwrite_iie(int address, int value);

// Settles, once the slots are linked and the mode is known, everything the
// bus would otherwise decide per access: the mode's dispatch and the list
// of override hooks to offer each access.
void bus_prepare();
