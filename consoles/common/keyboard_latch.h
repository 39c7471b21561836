/*
 * The keyboard latch every console exports as `<prefix>_ttykey`.
 *
 * Bit 7 is the strobe: set while a key waits for the program. Bits 0-6 hold
 * the code of the last key and survive a strobe clear, which is how a program
 * reading $C000 after $C010 still sees the last key without its strobe.
 *
 * How a console uses it: when its key input yields an Apple code, call
 * latch_key(ttykey, code); the soft-switch helpers in console_switches.h
 * clear the strobe for $C010-$C01F. The host writes the latch once before
 * `ttyinit`; the console leaves that byte alone at start-up.
 */
#pragma once

#include <cstdint>

namespace console {

inline constexpr uint8_t latch_strobe = 0x80;

// A key press: the 7-bit code with the strobe set.
inline void latch_key(uint8_t &latch, int code) {
    latch = static_cast<uint8_t>(code | latch_strobe);
}

// $C010: the program has taken the key; the code stays.
inline void clear_strobe(uint8_t &latch) { latch = static_cast<uint8_t>(latch & ~latch_strobe); }

inline bool key_waiting(uint8_t latch) { return (latch & latch_strobe) != 0; }

}  // namespace console
