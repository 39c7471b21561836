// Keys from the terminal as the machine sees them.
//
// A key record first becomes a key value, as the PC console gives it: the
// character the key types, taken as a signed byte (so a typed code page 437
// character $80-$FF is negative), or for keys that type none a value from
// the function-key table, $80-$8C and $FF. ttyloop then turns the value into
// a host command (F1-F8 configure a slot, Alt+F4 quits, Ctrl+F12 resets,
// Shift+F2 saves the machine and Shift+F3 restores it) or
// an Apple key code in the latch.
#pragma once

#include "platform/terminal_keys.h"
#include "tessary/plugin.h"

namespace quillon {

inline constexpr int kNoKey = 0x1000;  // outside every key value
// Shift+F2 and Shift+F3: save and restore the machine.
inline constexpr int kSaveStateKey = 0x1001;
inline constexpr int kLoadStateKey = 0x1002;

// The key value of one press; kNoKey for keys that give none.
int key_value(const TerminalKey &key);

// The apple keys held with a press, $80 or $00 each: left Alt is the open
// apple, right Alt the solid apple. Terminals report every Alt as the left
// one, so Ctrl with Alt stands for the solid apple too.
struct AppleKeys {
    uint8_t open;
    uint8_t solid;
};
AppleKeys apple_keys_of(const TerminalKey &key);

// Every press sets the apple keys in MachineState from the ones held with it.
void follow_apple_keys(const TerminalKey &key, MachineState &machine);
void follow_apple_keys(const AppleKeys &keys, MachineState &machine);

// True for a value that goes to the latch rather than to the host.
bool is_latched(int value);

// What ttyloop does with a key value: a command code (non-zero), or 0 with
// the latch set.
int key_command(int value, uint8_t &latch);

}  // namespace quillon
