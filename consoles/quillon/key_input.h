// Keys from the terminal as the machine sees them.
//
// A key record first becomes a key value, as the PC console gives it: the
// character the key types, taken as a signed byte (so a typed code page 437
// character $80-$FF is negative), or for keys that type none a value from
// the function-key table, $80-$8C and $FF. ttyloop then turns the value into
// a host command (F1-F8 configure a slot, Alt+F4 quits, Ctrl+F12 resets) or
// an Apple key code in the latch.
#pragma once

#include "platform/terminal_keys.h"
#include "tessary/plugin.h"

namespace quillon {

inline constexpr int kNoKey = 0x1000; // outside every key value

// The key value of one press; kNoKey for keys that give none.
int key_value(const TerminalKey &key);

// Every press sets the apple keys in MachineState from the Alt keys held
// with it (left Alt the open apple, right Alt the solid apple).
void follow_apple_keys(const TerminalKey &key, MachineState &machine);

// True for a value that goes to the latch rather than to the host.
bool is_latched(int value);

// What ttyloop does with a key value: a command code (non-zero), or 0 with
// the latch set.
int key_command(int value, uint8_t &latch);

} // namespace quillon
