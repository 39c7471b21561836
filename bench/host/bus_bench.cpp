// The cost of the host's hot paths: one memread and one memwrite with no
// cards and with eight cards that decline every override, and one step of
// the machine without pacing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "host/bus.h"
#include "host/gameport.h"
#include "host/host_state.h"
#include "host/step.h"

namespace {

// A card that owns no address: one range test, as the real cards do, over
// a range beyond the 16-bit bus.
int decline_read(int address) { return address >= 0x10000 && address < 0x20000 ? 0 : -1; }
int decline_write(int address, int) { return address >= 0x10000 && address < 0x20000 ? 0 : -1; }
int card_loop(std::uint32_t) { return 0; }
int console_loop() { return TTY_NOTHING; }
int console_write(int, int) { return 0; }
std::uint32_t cycles() { return 0; }
unsigned no_joysticks() { return 0; }
int unplugged(unsigned, JoystickPosition *) { return kJoystickUnplugged; }
const JoystickDriver kNoJoystick = {no_joysticks, unplugged};
void no_preparation() {}
std::int64_t zero_clock() { return 0; }
std::int64_t clock_rate() { return 1000000000; }
void no_sleep(std::int64_t) {}
const PacingClock kStillClock = {no_preparation, zero_clock, clock_rate, no_sleep};

void set_up(bool iie, int cards) {
    host_clear();
    host.machine.iie = iie ? 1 : 0;
    host.machine.memory = host.memory;
    host.console.ttywrite = console_write;
    host.console.ttyloop = console_loop;
    host.cpu.cpugetcycles = cycles;
    for (int slot = 0; slot < cards; ++slot) {
        SlotEntry &entry = host.slots[slot];
        entry.handle = &entry;
        entry.override_rd = decline_read;
        entry.override_wr = decline_write;
        entry.loop = card_loop;
    }
    joyinit(&kNoJoystick);
    step_start(&kStillClock);
    bus_prepare();
    step_prepare();
}

// Addresses a program touches most: zero page, stack, program, data.
constexpr int kAddresses[8] = {0x0010, 0x01F0, 0x0803, 0x2A40, 0x9600, 0x0300, 0x00FE, 0x4001};

void BM_memread(benchmark::State &state) {
    set_up(state.range(1) != 0, static_cast<int>(state.range(0)));
    tessary_memread_fn read = host.bus.read;  // what the CPU module holds
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(kAddresses[i++ & 7]));
    }
}
BENCHMARK(BM_memread)->ArgsProduct({{0, 8}, {0, 1}})->ArgNames({"cards", "iie"});

void BM_memwrite(benchmark::State &state) {
    set_up(state.range(1) != 0, static_cast<int>(state.range(0)));
    tessary_memwrite_fn write = host.bus.write;
    int i = 0;
    for (auto _ : state) {
        write(kAddresses[i & 7], i & 0xFF);
        ++i;
    }
}
BENCHMARK(BM_memwrite)->ArgsProduct({{0, 8}, {0, 1}})->ArgNames({"cards", "iie"});

void BM_memread_rom(benchmark::State &state) {
    set_up(false, static_cast<int>(state.range(0)));
    tessary_memread_fn read = host.bus.read;
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(read(0xF800 + (i++ & 0xFF)));
}
BENCHMARK(BM_memread_rom)->Arg(0)->Arg(8)->ArgName("cards");

void BM_hostloop_unpaced(benchmark::State &state) {
    set_up(false, static_cast<int>(state.range(0)));
    host.step.pacing_suspended = true;  // as while the disk motor runs
    for (auto _ : state) benchmark::DoNotOptimize(hostloop());
}
BENCHMARK(BM_hostloop_unpaced)->Arg(0)->Arg(8)->ArgName("cards");

}  // namespace
