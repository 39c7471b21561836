// Runs the real host, build/tessary, in the current directory with the test
// console, and hands back main memory as it stood when the run ended.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "card_test_files.h"

namespace card_test {

struct MachineRun {
    int exit_status = -1;
    std::string output;           // standard output and standard error
    std::vector<uint8_t> memory;  // 64K of main memory at the end
    bool finished() const { return memory.size() == 0x10000 && memory[0x0FFD] == 0xA5; }
};

// The processor modules the card firmware must run on: the II Plus's NMOS
// 6502 and the 65C02.
inline const std::vector<std::string> &processors() {
    static const std::vector<std::string> modules = {
        CARD_E2E_CPU,
#ifdef CARD_E2E_CPU_NMOS
        CARD_E2E_CPU_NMOS,
#endif
    };
    return modules;
}

// `ini` is the whole tessary.ini except the [System] section, which names
// the test console, the processor and the ROM.
inline MachineRun run_machine(const std::string &ini, const std::string &rom,
                              const std::string &cpu = CARD_E2E_CPU) {
    write_file("tessary.ini", std::string("[System]\nConsole=") + CARD_E2E_CONSOLE +
                                  "\nCPU=" + cpu + "\nBIOS=" + rom + "\n" + ini);
    std::string dump = "memory.bin";
    std::remove(dump.c_str());
    std::string command = std::string("CARD_E2E_DUMP=") + dump + " '" + CARD_E2E_HOST +
                          "' > run.log 2>&1 < /dev/null";
    MachineRun run;
    int status = std::system(command.c_str());
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = read_file("run.log");
    std::string bytes = read_file(dump);
    run.memory.assign(bytes.begin(), bytes.end());
    return run;
}

}  // namespace card_test
