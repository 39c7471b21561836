// The whole machine's speed in emulated MHz: the IIe with the printer, the
// Disk II and the mass storage cards, unpaced, running a sieve, beside the
// bare processor running the same code on a flat 64K memory. The machine is
// measured twice: with every card's override hooks asked for every access
// (cards of the first interface) and with the cards declaring the ranges
// they can claim (none, for these three), which skips the pass.
// A plain program: processor time over many millions of cycles, best of a
// few runs. Usage: machine_bench [million cycles per run, default 40]
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/binding.h"
#include "host/bus.h"
#include "host/gameport.h"
#include "host/host_state.h"
#include "host/services.h"
#include "host/step.h"

namespace {

namespace fs = std::filesystem;

double cpu_seconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<std::uint8_t> read_file(const char *path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// ---- The console: draws nothing, ends the run after the steps asked for ----

long steps_left;
std::uint8_t key_latch;
int console_loop() { return --steps_left > 0 ? TTY_NOTHING : TTY_QUIT; }
int console_in(int) { return key_latch; }
int console_out(int, int) { return 0; }
int console_iie() { return 0; }

unsigned no_joysticks() { return 0; }
int unplugged(unsigned, JoystickPosition *) { return kJoystickUnplugged; }
const JoystickDriver kNoJoystick = {no_joysticks, unplugged};
void no_preparation() {}
std::int64_t zero_clock() { return 0; }
std::int64_t clock_rate() { return 1000000000; }
void no_sleep(std::int64_t) {}
const PacingClock kStillClock = {no_preparation, zero_clock, clock_rate, no_sleep};

// What spindle, cistern and ribbon declare: their hooks never claim anything.
int never_overrides(TessaryRange *, int) { return 0; }

void build_machine(const std::vector<std::uint8_t> &rom) {
    host_clear();
    host.machine.iie = 1;
    host.machine.memory = host.memory;
    for (SlotEntry &slot : host.slots) slot.handle = nullptr;
    const std::pair<int, const char *> cards[] = {
        {1, RIBBON_MODULE}, {6, SPINDLE_MODULE}, {7, CISTERN_MODULE}};
    for (auto [slot, path] : cards) {
        if (!link_slot(path, slot)) {
            std::fprintf(stderr, "machine_bench: could not link %s\n", path);
            std::exit(1);
        }
    }
    if (bind_cpu(CPU_MODULE) != BindResult::Bound) std::exit(1);
    host.console.ttykey = &key_latch;
    host.console.ttyin = console_in;
    host.console.ttyout = console_out;
    host.console.ttywrite = console_out;
    host.console.ttyiie = console_iie;
    host.console.ttyloop = console_loop;
    std::copy(rom.begin(), rom.end(), host.rom);
    joyinit(&kNoJoystick);
    services_prepare(0);
    services_offer_cards();
}

// Cycles per second of the machine, with the override pass as the cards'
// declarations allow it or in full.
double machine_hz(long steps, bool declared) {
    for (int slot : {1, 6, 7}) {
        SlotEntry &entry = host.slots[slot];
        // A card that has its own declaration keeps it.
        if (!declared)
            entry.overrideranges = nullptr;
        else if (!entry.overrideranges)
            entry.overrideranges = never_overrides;
    }
    bus_prepare();
    step_prepare();
    host.cpu.cpuinit(host.bus.write, host.bus.read, hostloop);
    host.cpu.cpusetrate(kCyclesPerStep);
    step_start(&kStillClock);
    step_set_rate(0);
    hostreset();
    steps_left = steps;
    std::uint32_t first = host.cpu.cpugetcycles();
    double start = cpu_seconds();
    host.cpu.cpurun();
    double seconds = cpu_seconds() - start;
    return double(host.cpu.cpugetcycles() - first) / seconds;
}

// ---- The bare processor ----

std::uint8_t flat[0x10000];
int flat_read(int address) { return flat[address]; }
void flat_write(int address, int value) { flat[address] = std::uint8_t(value); }
long flat_steps_left;
int flat_hostloop() { return --flat_steps_left > 0 ? HOSTLOOP_CONTINUE : HOSTLOOP_STOP; }

double bare_hz(long steps, const std::vector<std::uint8_t> &rom) {
    std::memset(flat, 0, sizeof flat);
    std::copy(rom.begin(), rom.end(), flat + 0xC000);
    host.cpu.cpuinit(flat_write, flat_read, flat_hostloop);
    host.cpu.cpureset();
    host.cpu.cpusetrate(kCyclesPerStep);
    flat_steps_left = steps;
    std::uint32_t first = host.cpu.cpugetcycles();
    double start = cpu_seconds();
    host.cpu.cpurun();
    double seconds = cpu_seconds() - start;
    return double(host.cpu.cpugetcycles() - first) / seconds;
}

}  // namespace

int main(int argc, char **argv) {
    long million_cycles = argc > 1 ? std::max(1L, std::atol(argv[1])) : 40;
    long steps = million_cycles * 1000000 / kCyclesPerStep;
    std::vector<std::uint8_t> rom = read_file(WORKLOAD_ROM);
    if (rom.size() != TESSARY_ROM_SIZE) {
        std::fprintf(stderr, "machine_bench: %s: not a 16K ROM\n", WORKLOAD_ROM);
        return 1;
    }
    // The cards read and write their settings in the current folder: a
    // fresh one, so no one's tessary.ini is touched.
    std::string folder = (fs::temp_directory_path() / "tessary-machine-bench-XXXXXX").string();
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) return 1;
    build_machine(rom);

    constexpr int kRuns = 3;
    double bare = 0, full = 0, declared = 0;
    for (int run = 0; run < kRuns; ++run) {
        full = std::max(full, machine_hz(steps, false));
        declared = std::max(declared, machine_hz(steps, true));
        bare = std::max(bare, bare_hz(steps, rom));
    }
    std::printf("\n%ld million cycles a run, best of %d, processor time\n", million_cycles, kRuns);
    std::printf("%-52s %8.1f MHz\n", "bare processor, flat memory", bare / 1e6);
    std::printf("%-52s %8.1f MHz  %.2f of bare\n",
                "machine, override pass in full (first interface)", full / 1e6, full / bare);
    std::printf("%-52s %8.1f MHz  %.2f of bare\n", "machine, cards declare their override ranges",
                declared / 1e6, declared / bare);
    // The same work on both: the sieve's count of primes, left on the screen.
    std::printf("primes counted: machine %d, bare processor %d\n",
                host.memory[0x400] | host.memory[0x401] << 8, flat[0x400] | flat[0x401] << 8);
    for (int slot = kSlotCount - 1; slot >= 0; --slot)
        if (host.slots[slot].handle) host.slots[slot].deinit();
    std::error_code ignored;
    chdir("/");
    fs::remove_all(folder, ignored);
    return 0;
}
