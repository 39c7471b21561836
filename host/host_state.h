// The host's one state record: the machine it emulates (memory image, ROM,
// MachineState), the modules bound to it, and the state of the bus, the step
// and the game port. It lives for the whole process and never moves, so the
// console may keep the pointers it is handed.
#pragma once

#include <cstdint>

#include "platform/joystick.h"
#include "tessary/plugin.h"

inline constexpr int kSlotCount = 8;

// Addresses of the five common data exports of a module.
struct ModuleData {
    const char *type;  // four bytes, not terminated
    const char *const *name;
    const char *const *pref;
    const char *const *vers;
    const char *const *copr;
};

// The optional exports every kind of module may have (null: not offered).
struct ModuleExtras {
    module_state_size_fn statesize;
    module_state_save_fn statesave;
    module_state_load_fn stateload;
    module_hostservices_fn hostservices;
};

struct SlotEntry {
    void *handle;  // null: the slot is empty
    ModuleData data;
    const char *const *preload_name;
    const std::uint16_t *preload_size;
    std::uint8_t *const *preload_ptr;
    slot_write_fn write16, write256, write2048;
    slot_read_fn read16, read256, read2048;
    slot_override_rd_fn override_rd;
    slot_override_wr_fn override_wr;
    slot_reset_fn reset;
    slot_loop_fn loop;
    slot_init_fn init;
    slot_deinit_fn deinit;
    slot_dmainit_fn dmainit;  // bound only for a card whose init asked for DMA
    slot_config_fn config;
    ModuleExtras extras;
    slot_drivestatus_fn drivestatus;
    slot_mount_fn mount;
    slot_overrideranges_fn overrideranges;
};

struct ConsoleBinding {
    void *handle;
    ModuleData data;
    std::uint8_t *ttykey;
    tty_write_fn ttywrite;
    tty_iie_fn ttyiie;
    tty_out_fn ttyout;
    tty_in_fn ttyin;
    tty_deinit_fn ttydeinit;
    tty_init_fn ttyinit;
    tty_loop_fn ttyloop;
    ModuleExtras extras;
};

struct CpuBinding {
    void *handle;
    ModuleData data;
    cpu_void_fn cpureset, cpurun;
    cpu_init_fn cpuinit;
    cpu_set_fn cpuseta, cpusetx, cpusety, cpusets, cpusetp, cpusetpc, cpusetrate;
    cpu_void_fn cpugeta, cpugetx, cpugety, cpugets, cpugetp, cpugetpc, cpugetrate;
    cpu_cycles_fn cpugetcycles;
    ModuleExtras extras;
    cpu_line_fn cpuirq, cpunmi;
};

struct BusState {
    int expansion_rom_owner;  // slot 1-7 answering $C800-$CFFF; 0: none
    // Present slots' override hooks, slot 7 first, slot 0 left out in IIe
    // mode: built once at start-up so an access pays one call per card.
    int override_count;
    slot_override_rd_fn read_overrides[kSlotCount];
    slot_override_wr_fn write_overrides[kSlotCount];
    // Per page of the address space, bit i set: hook i above may claim an
    // access there. Every bit is set for every page unless all the cards
    // declared their ranges (overrideranges).
    std::uint8_t override_hooks_by_page[256];
    // The dispatch of the machine's mode, chosen once at start-up.
    tessary_memread_fn read;
    tessary_memwrite_fn write;
};

// Where the pacing reads the time; the platform clock in the program.
struct PacingClock {
    void (*prepare)();  // once, before the first step
    std::int64_t (*now)();
    std::int64_t (*frequency)();
    void (*sleep_until)(std::int64_t deadline);
};

struct StepState {
    std::uint16_t scanline;  // 0-261 within a frame
    bool tracing;
    bool pacing_suspended;           // the slot 6 disk motor runs: no pacing
    bool fast_forward;               // the console asked for fast-forward: no pacing
    bool motor_acceleration;         // lets $C0E9 suspend the pacing
    std::uint32_t steps_per_second;  // the pacing target; 0: unpaced
    std::int64_t frame_ticks;        // clock ticks of one frame at the target
    int frame_steps;                 // paced steps since the last look at the clock
    std::int64_t frame_deadline;     // clock time by which those steps are due
    const PacingClock *clock;
    // Present slots' loop hooks in ascending slot order (slot 0 left out in
    // IIe mode), built once at start-up.
    int loop_count;
    slot_loop_fn loops[kSlotCount];
};

// The joystick as the game port sees it; the platform layer in the program.
struct JoystickDriver {
    unsigned (*device_count)();
    int (*get_position)(unsigned id, JoystickPosition *position);
};

struct GamePort {
    int joypresent;
    unsigned joyid;
    JoystickPosition position;
    // The console's joystick (the paddles service), once it has handed one
    // over: paddles 0/1 as 0-255, buttons 0/1 in bits 0 and 1.
    bool console_owned;
    std::uint8_t console_x, console_y, console_buttons;
    std::uint16_t pdlx, pdly;
    std::uint32_t pdltime;  // cycle count at the last paddle trigger
    const JoystickDriver *driver;
};

// The IRQ and NMI lines: bit n set while source n holds the line.
struct InterruptLines {
    std::uint32_t irq_sources;
    std::uint32_t nmi_sources;
};

struct Host {
    MachineState machine;
    SlotEntry slots[kSlotCount];
    ConsoleBinding console;
    CpuBinding cpu;
    BusState bus;
    StepState step;
    GamePort gameport;
    InterruptLines interrupts;
    std::uint8_t rom[TESSARY_ROM_SIZE];
    alignas(64) std::uint8_t memory[TESSARY_MEMORY_SIZE];
};

extern Host host;

// Everything back to zero, as at process start (for tests).
void host_clear();
