// A console for whole-machine tests of the cards: no display, no keyboard.
// It ends the run once the program under test stores $A5 at $0FFD, or after
// CARD_E2E_MAX_STEPS host steps (default 2,000,000), and at shutdown writes
// the 64K of main memory to the file named by CARD_E2E_DUMP.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tessary/plugin.h"

TESSARY_MODULE_INFO("TTYP", "Card Test Console", "e2etty", "1.0", "Test fixture");
TESSARY_EXPORT uint8_t e2etty_ttykey;
uint8_t e2etty_ttykey;

namespace {

constexpr int kDoneAddress = 0x0FFD;
constexpr uint8_t kDoneMarker = 0xA5;

struct TestConsole {
    MachineState *machine;
    long steps;
    long max_steps;
};

TestConsole console;

}  // namespace

TESSARY_EXPORT int e2etty_ttyinit(MachineState *machine) {
    console.machine = machine;
    console.steps = 0;
    const char *max = std::getenv("CARD_E2E_MAX_STEPS");
    console.max_steps = max ? std::atol(max) : 2000000;
    return 0;
}

TESSARY_EXPORT int e2etty_ttydeinit(void) {
    const char *dump = std::getenv("CARD_E2E_DUMP");
    if (dump == nullptr) return 0;
    std::FILE *file = std::fopen(dump, "wb");
    if (file == nullptr) return 0;
    std::fwrite(console.machine->memory, 1, 0x10000, file);
    std::fclose(file);
    return 0;
}

TESSARY_EXPORT int e2etty_ttyloop(void) {
    ++console.steps;
    if (console.machine->memory[kDoneAddress] == kDoneMarker) return TTY_QUIT;
    return console.steps >= console.max_steps ? TTY_QUIT : TTY_NOTHING;
}

TESSARY_EXPORT int e2etty_ttyin(int) { return e2etty_ttykey; }
TESSARY_EXPORT int e2etty_ttyout(int, int) { return 0; }
TESSARY_EXPORT int e2etty_ttywrite(int, int) { return 0; }
TESSARY_EXPORT int e2etty_ttyiie(void) { return 0; }
