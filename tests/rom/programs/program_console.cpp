// A console for running whole programs on the real host in tests: no
// display. At start it loads files into main memory; it types keys into the
// keyboard latch one at a time, each once the program has looked at the
// keyboard since the one before (a reset clears the latch); it ends the run once the program stores
// $A5 at $03CF (the test's stand-in for a disk operating system does that when the program leaves
// through $03D0), or after a step limit. At shutdown it writes the 128K memory image and then the
// four display switches (text, mixed, page 2, hi-res) to a file.
//
//   PROGRAM_CONSOLE_LOAD   file@hexaddress[,file@hexaddress...]
//   PROGRAM_CONSOLE_KEYS   keys to type; a newline types Return
//   PROGRAM_CONSOLE_DUMP   the file for memory and switches
//   PROGRAM_CONSOLE_STEPS  the step limit (default 3,000,000)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "consoles/common/console_switches.h"
#include "tessary/plugin.h"

TESSARY_MODULE_INFO("TTYP", "Program Test Console", "progtty", "1.0", "Test fixture");
TESSARY_EXPORT uint8_t progtty_ttykey;
uint8_t progtty_ttykey;

namespace {

using console::DisplaySwitches;

constexpr int kDoneAddress = 0x03CF;
constexpr uint8_t kDoneMarker = 0xA5;

struct ProgramConsole {
    MachineState *machine;
    DisplaySwitches switches;
    std::string keys;
    size_t next_key;
    bool polled;  // the keyboard was read since the last key went in
    long steps;
    long max_steps;
};

ProgramConsole test_console;

std::string env(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

void load_file(const std::string &entry) {
    const size_t at = entry.rfind('@');
    if (at == std::string::npos) return;
    const std::string path = entry.substr(0, at);
    long address = std::strtol(entry.c_str() + at + 1, nullptr, 16);
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "program console: %s cannot be read\n", path.c_str());
        return;
    }
    int c;
    while ((c = std::fgetc(file)) != EOF && address < 0xC000)
        test_console.machine->memory[address++] = uint8_t(c);
    std::fclose(file);
}

}  // namespace

TESSARY_EXPORT int progtty_ttyinit(MachineState *machine) {
    test_console = ProgramConsole{};
    test_console.machine = machine;
    test_console.keys = env("PROGRAM_CONSOLE_KEYS");
    const std::string steps = env("PROGRAM_CONSOLE_STEPS");
    test_console.max_steps = steps.empty() ? 3000000 : std::atol(steps.c_str());
    std::string list = env("PROGRAM_CONSOLE_LOAD");
    while (!list.empty()) {
        const size_t comma = list.find(',');
        load_file(list.substr(0, comma));
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
    }
    return 0;
}

TESSARY_EXPORT int progtty_ttydeinit(void) {
    const std::string dump = env("PROGRAM_CONSOLE_DUMP");
    if (dump.empty()) return 0;
    std::FILE *file = std::fopen(dump.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(test_console.machine->memory, 1, TESSARY_MEMORY_SIZE, file);
    const DisplaySwitches &s = test_console.switches;
    const uint8_t switches[4] = {s.text, s.mixed, s.page2, s.hires};
    std::fwrite(switches, 1, sizeof switches, file);
    std::fclose(file);
    return 0;
}

TESSARY_EXPORT int progtty_ttyloop(void) {
    ++test_console.steps;
    if (!(progtty_ttykey & 0x80) && test_console.polled &&
        test_console.next_key < test_console.keys.size()) {
        const char c = test_console.keys[test_console.next_key++];
        progtty_ttykey = uint8_t((c == '\n' ? '\r' : c) | 0x80);
        test_console.polled = false;
    }
    if (test_console.machine->memory[kDoneAddress] == kDoneMarker) return TTY_QUIT;
    return test_console.steps >= test_console.max_steps ? TTY_QUIT : TTY_NOTHING;
}

TESSARY_EXPORT int progtty_ttyin(int address) {
    if (address < 0x10) test_console.polled = true;
    return console::read_console_switch(test_console.switches, progtty_ttykey, test_console.machine,
                                        address)
        .value;
}
TESSARY_EXPORT int progtty_ttyout(int address, int) {
    console::write_console_switch(test_console.switches, progtty_ttykey, test_console.machine,
                                  address);
    return 0;
}
TESSARY_EXPORT int progtty_ttywrite(int, int) { return 0; }
TESSARY_EXPORT int progtty_ttyiie(void) { return 0; }
