// A console for end-to-end tests: no display and no keyboard. It stops the
// machine once the program under test stores $A5 at $02FF, or after a
// number of steps, and at shutdown writes the 40-column text page to a file.
//   SPINDLE_E2E_SCREEN  file that receives the 24 lines of the text page
//   SPINDLE_E2E_STEPS   most host steps to run (default 2000000)
#include <cstdio>
#include <cstdlib>

#include "tessary/plugin.h"

namespace {

struct ConsoleState {
    MachineState *machine;
    long steps_left;
};
ConsoleState g_console;

constexpr int kDoneFlag = 0x02FF;
constexpr int kDone = 0xA5;

// Text page 1: rows in three interleaved groups of eight.
int row_address(int row) { return 0x400 + (row & 7) * 0x80 + (row >> 3) * 40; }

char screen_char(uint8_t code) {
    int c = code & 0x7F;
    if (c < 0x20) c += 0x40;  // inverse and flashing letters
    return static_cast<char>(c);
}

}  // namespace

TESSARY_EXPORT const char mod_type[4];
TESSARY_EXPORT const char *mod_name;
TESSARY_EXPORT const char *mod_pref;
TESSARY_EXPORT const char *mod_vers;
TESSARY_EXPORT const char *mod_copr;
TESSARY_EXPORT uint8_t e2etty_ttykey;

const char mod_type[4] = {'T', 'T', 'Y', 'P'};
const char *mod_name = "Disk card test console";
const char *mod_pref = "e2etty";
const char *mod_vers = "0.01";
const char *mod_copr = "Test fixture";
uint8_t e2etty_ttykey;

TESSARY_EXPORT int e2etty_ttyinit(MachineState *state) {
    g_console.machine = state;
    const char *steps = std::getenv("SPINDLE_E2E_STEPS");
    g_console.steps_left = steps ? std::atol(steps) : 2000000;
    return 0;
}

TESSARY_EXPORT int e2etty_ttydeinit(void) {
    const char *path = std::getenv("SPINDLE_E2E_SCREEN");
    if (!path) return 0;
    FILE *out = std::fopen(path, "w");
    if (!out) return 0;
    for (int row = 0; row < 24; ++row) {
        for (int column = 0; column < 40; ++column)
            std::fputc(screen_char(g_console.machine->memory[row_address(row) + column]), out);
        std::fputc('\n', out);
    }
    std::fclose(out);
    return 0;
}

TESSARY_EXPORT int e2etty_ttyloop(void) {
    if (g_console.machine->memory[kDoneFlag] == kDone) return TTY_QUIT;
    return --g_console.steps_left > 0 ? TTY_NOTHING : TTY_QUIT;
}

TESSARY_EXPORT int e2etty_ttyin(int) { return e2etty_ttykey; }
TESSARY_EXPORT int e2etty_ttyout(int, int) { return 0; }
TESSARY_EXPORT int e2etty_ttywrite(int, int) { return 0; }
TESSARY_EXPORT int e2etty_ttyiie(void) { return 0; }
