/*
 * A console's save state: what the program could see of the console
 * between two steps, the keyboard latch and the four display switches, then
 * a few bytes of the console's own (its copies of the IIe switches, the
 * frame phase). Keys typed ahead are not saved: they belong to the run in
 * which they were typed.
 *
 * How a console uses it:
 *   statesize: return console_state_size(sizeof extra);
 *   statesave: return save_console_state(buffer, size, "LANT", latch, switches, extra, sizeof
 * extra); stateload: if (!load_console_state(buffer, size, "LANT", latch, switches, extra, sizeof
 * extra)) return TESSARY_FAIL; then take the extra bytes and redraw everything. The tag tells one
 * console's state from another's; a load leaves the latch, switches and extra bytes alone unless
 * every byte checks out.
 */
#pragma once

#include <cstdint>
#include <cstring>

#include "consoles/common/console_switches.h"
#include "tessary/plugin.h"

namespace console {

inline constexpr uint16_t console_state_version = 1;
// Tag, version, latch, text, mixed, page 2, hi-res.
inline constexpr int console_state_header = 4 + 2 + 1 + 4;

inline int console_state_size(int extra_size) { return console_state_header + extra_size; }

inline int save_console_state(uint8_t *buffer, int size, const char tag[4], uint8_t latch,
                              const DisplaySwitches &switches, const uint8_t *extra,
                              int extra_size) {
    if (!buffer || size != console_state_size(extra_size)) return TESSARY_FAIL;
    std::memcpy(buffer, tag, 4);
    buffer[4] = static_cast<uint8_t>(console_state_version);
    buffer[5] = static_cast<uint8_t>(console_state_version >> 8);
    buffer[6] = latch;
    buffer[7] = switches.text;
    buffer[8] = switches.mixed;
    buffer[9] = switches.page2;
    buffer[10] = switches.hires;
    if (extra_size > 0)
        std::memcpy(buffer + console_state_header, extra, static_cast<size_t>(extra_size));
    return TESSARY_OK;
}

// True when the bytes are this console's state, of this version, with
// switches of 0 or 1; only then are latch, switches and extra filled.
inline bool load_console_state(const uint8_t *buffer, int size, const char tag[4], uint8_t &latch,
                               DisplaySwitches &switches, uint8_t *extra, int extra_size) {
    if (!buffer || size != console_state_size(extra_size) || std::memcmp(buffer, tag, 4) != 0)
        return false;
    if ((buffer[4] | buffer[5] << 8) != console_state_version) return false;
    for (int i = 7; i <= 10; ++i)
        if (buffer[i] > 1) return false;
    latch = buffer[6];
    switches = {buffer[7], buffer[8], buffer[9], buffer[10]};
    if (extra_size > 0)
        std::memcpy(extra, buffer + console_state_header, static_cast<size_t>(extra_size));
    return true;
}

}  // namespace console
