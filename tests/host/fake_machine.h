// Fake modules put straight into the host's tables, for in-process tests of
// the bus, the step and the trace: a console and cards that log their calls,
// a CPU whose registers and cycle count the test sets.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/bus.h"
#include "host/gameport.h"
#include "host/host_state.h"
#include "host/step.h"

namespace fake {

// Shared log of the fakes' calls, one formatted line per logged call; start_machine empties it, so
// a test compares only the lines its own actions produced.
inline std::vector<std::string> calls;

// Formats at most two ints into a 64-byte line, and snprintf truncates anything longer; formats
// with fewer conversions ignore the extra zeros, so record("slot%d read16 %04X", 3, 0xC0B0) gives
// "slot3 read16 C0B0".
inline void record(const char *format, int a = 0, int b = 0) {
    char line[64];
    std::snprintf(line, sizeof line, format, a, b);
    calls.emplace_back(line);
}

// ---- Console ----
struct ConsoleState {
    int ttyin_result = 0;
    std::vector<int> codes;  // ttyloop results, then 0
    // Index of the next entry of codes that ttyloop hands out.
    std::size_t next_code = 0;
};
inline ConsoleState console;

// Logs the low byte asked for and returns whatever the test put in ttyin_result.
inline int ttyin(int low) {
    record("ttyin %02X", low);
    return console.ttyin_result;
}
inline int ttyout(int low, int value) {
    record("ttyout %02X %02X", low, value);
    return 0;
}
inline int ttywrite(int offset, int value) {
    record("ttywrite %05X %02X", offset, value);
    return 0;
}
inline int ttyiie() {
    record("ttyiie");
    return 0;
}
// Not logged; hands out codes in order and then 0 for good, so codes {5, 7} give 5, 7, 0, 0 and so
// on.
inline int ttyloop() {
    int code = console.next_code < console.codes.size() ? console.codes[console.next_code++] : 0;
    return code;
}

// ---- CPU ----
struct CpuState {
    // Set directly by tests; cpugetcycles reads it without logging, so reading the cycle count
    // never adds to calls.
    std::uint32_t cycles = 0;
    int pc = 0, a = 0, x = 0, y = 0, s = 0, p = 0;
};
inline CpuState cpu;

inline std::uint32_t cpugetcycles() { return cpu.cycles; }
inline int cpureset() {
    record("cpureset");
    return 0;
}
inline int cpusetrate(int rate) {
    record("cpusetrate %d", rate);
    return 0;
}
// Each register getter logs its name before returning the value the test stored.
inline int cpugetpc() {
    record("cpugetpc");
    return cpu.pc;
}
inline int cpugeta() {
    record("cpugeta");
    return cpu.a;
}
inline int cpugetx() {
    record("cpugetx");
    return cpu.x;
}
inline int cpugety() {
    record("cpugety");
    return cpu.y;
}
inline int cpugets() {
    record("cpugets");
    return cpu.s;
}
inline int cpugetp() {
    record("cpugetp");
    return cpu.p;
}

// ---- Cards ----
struct CardState {
    // Override results for addresses in [first, last]; -1 elsewhere.
    int override_first = 1, override_last = 0;
    // Returned for addresses inside [override_first, override_last]; the default bounds, first 1
    // and last 0, leave that range empty.
    int override_rd_result = -1;
    int override_wr_result = -1;
    // Off by default, so override passes do not fill calls unless a test asks for them.
    bool log_overrides = false;
    int io_result = 0;
};
// One state per slot, indexed by slot number and reset by start_machine.
inline CardState cards[kSlotCount];

// The slot number is a template argument, so each slot gets its own plain functions bound to
// cards[S]; the hook signatures carry no slot or handle.
template <int S>
struct Card {
    static int override_rd(int address) {
        const CardState &c = cards[S];
        if (c.log_overrides) record("slot%d override_rd %04X", S, address);
        // The range is inclusive at both ends: with first $C0A0 and last $C0AF, $C0A5 gives
        // override_rd_result and $C0B0 gives -1.
        return address >= c.override_first && address <= c.override_last ? c.override_rd_result
                                                                         : -1;
    }
    static int override_wr(int address, int value) {
        const CardState &c = cards[S];
        if (c.log_overrides) record("slot%d override_wr %04X", S, address);
        (void)value;
        return address >= c.override_first && address <= c.override_last ? c.override_wr_result
                                                                         : -1;
    }
    static int read16(int address) {
        record("slot%d read16 %04X", S, address);
        return cards[S].io_result;
    }
    static int write16(int address, int value) {
        record("slot%d write16 %04X", S, address);
        (void)value;
        return 0;
    }
    static int read256(int address) {
        record("slot%d read256 %04X", S, address);
        return cards[S].io_result;
    }
    static int write256(int address, int value) {
        record("slot%d write256 %04X", S, address);
        (void)value;
        return 0;
    }
    static int read2048(int offset) {
        record("slot%d read2048 %03X", S, offset);
        return cards[S].io_result;
    }
    static int write2048(int offset, int value) {
        record("slot%d write2048 %03X", S, offset);
        (void)value;
        return 0;
    }
    static int reset() {
        record("slot%d reset", S);
        return 0;
    }
    static int loop(std::uint32_t cycles) {
        // The cycle count is cast to int for the %d format.
        record("slot%d loop %d", S, static_cast<int>(cycles));
        return 0;
    }
    static int config() {
        record("slot%d config", S);
        return 0;
    }
    static int deinit() {
        record("slot%d deinit", S);
        return 0;
    }
};

// Points every hook of the slot entry at this slot's Card functions and its handle at the slot's
// state.
template <int S>
void install_card_functions(SlotEntry &slot) {
    slot.handle = &cards[S];
    slot.override_rd = Card<S>::override_rd;
    slot.override_wr = Card<S>::override_wr;
    slot.read16 = Card<S>::read16;
    slot.write16 = Card<S>::write16;
    slot.read256 = Card<S>::read256;
    slot.write256 = Card<S>::write256;
    slot.read2048 = Card<S>::read2048;
    slot.write2048 = Card<S>::write2048;
    slot.reset = Card<S>::reset;
    slot.loop = Card<S>::loop;
    slot.config = Card<S>::config;
    slot.deinit = Card<S>::deinit;
}

// Puts a logging card into `slot`; call prepare() afterwards.
inline void install_card(int slot) {
    using Installer = void (*)(SlotEntry &);
    // Maps a runtime slot number to its compile-time instantiation; slot must be below kSlotCount.
    static const Installer installers[kSlotCount] = {
        install_card_functions<0>, install_card_functions<1>, install_card_functions<2>,
        install_card_functions<3>, install_card_functions<4>, install_card_functions<5>,
        install_card_functions<6>, install_card_functions<7>};
    // Only fills the table entry; the bus does not dispatch to the card until prepare() rebuilds
    // it.
    installers[slot](host.slots[slot]);
}

// ---- Joystick ----
struct JoystickState {
    unsigned count = 0;
    // Indexed by joystick id; ids of 16 or more always read as unplugged.
    bool plugged[16] = {};
    JoystickPosition position = {};
    int queries = 0;
};
inline JoystickState joystick;

inline unsigned joystick_count() { return joystick.count; }
inline int joystick_position(unsigned id, JoystickPosition *position) {
    // Every query is counted, failed ones too; an unplugged id returns kJoystickUnplugged and
    // leaves *position untouched.
    ++joystick.queries;
    if (id >= 16 || !joystick.plugged[id]) return kJoystickUnplugged;
    *position = joystick.position;
    return 0;
}
inline const JoystickDriver joystick_driver = {joystick_count, joystick_position};

// ---- Clock ----
// Time moves only when a test moves it or the host sleeps.
struct ClockState {
    std::int64_t now = 0;
    std::int64_t oversleep = 0;  // how late after its deadline a sleep wakes
    int reads = 0;
    int sleeps = 0;
};
inline ClockState clock;
inline void clock_prepare() {}
inline std::int64_t clock_now() {
    ++clock.reads;
    return clock.now;
}
// 1000 ticks a step at the default rate.
inline std::int64_t clock_frequency() { return std::int64_t{kStepsPerSecond} * 1000; }
// A sleep is counted; a future deadline moves now to deadline plus oversleep (now 100, deadline
// 250, oversleep 5 gives 255), while a deadline already passed leaves now where it was.
inline void clock_sleep_until(std::int64_t deadline) {
    ++clock.sleeps;
    if (clock.now < deadline) clock.now = deadline + clock.oversleep;
}
inline const PacingClock pacing_clock = {clock_prepare, clock_now, clock_frequency,
                                         clock_sleep_until};

// A machine in the given mode with no cards, the fake console, CPU, clock
// and no joystick; memory and ROM zero.
inline void start_machine(bool iie) {
    // Host tables are cleared first, then every fake's state is reset, so nothing carries over
    // from an earlier test.
    host_clear();
    calls.clear();
    console = ConsoleState{};
    cpu = CpuState{};
    joystick = JoystickState{};
    clock = ClockState{};
    for (CardState &card : cards) card = CardState{};
    host.machine.iie = iie ? 1 : 0;
    host.machine.memory = host.memory;
    host.console.ttyin = ttyin;
    host.console.ttyout = ttyout;
    host.console.ttywrite = ttywrite;
    host.console.ttyiie = ttyiie;
    host.console.ttyloop = ttyloop;
    host.cpu.cpugetcycles = cpugetcycles;
    host.cpu.cpureset = cpureset;
    host.cpu.cpusetrate = cpusetrate;
    host.cpu.cpugetpc = cpugetpc;
    host.cpu.cpugeta = cpugeta;
    host.cpu.cpugetx = cpugetx;
    host.cpu.cpugety = cpugety;
    host.cpu.cpugets = cpugets;
    host.cpu.cpugetp = cpugetp;
    // The joystick count is 0 at this point, so detection finds no joystick.
    joyinit(&joystick_driver);
    step_start(&pacing_clock);
    // The bus and step are prepared last, after every console and CPU hook is in place.
    bus_prepare();
    step_prepare();
}

// Settles the dispatch after cards were installed.
inline void prepare() {
    // Same two calls as at the end of start_machine, run again so that installed cards join the
    // dispatch.
    bus_prepare();
    step_prepare();
}

}  // namespace fake
