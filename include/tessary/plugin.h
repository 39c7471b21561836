/*
 * The Tessary plug-in interface.
 *
 * One header holds the whole contract between the host program `tessary` and
 * the modules it loads at start-up: the common data exports every module has,
 * the export names of each kind of module, the function types the host binds,
 * the console command codes, and the MachineState record the host shares with
 * the console. Modules are plain shared libraries with C linkage; the host
 * finds every export by name with the dynamic loader.
 *
 * Every argument is a plain integer: addresses are zero-extended from 16 bits
 * and data values from 8 bits. Where a result is used it is an int whose low
 * eight bits are the data byte, unless the function says otherwise.
 *
 * Everything runs on the host's one thread. Start-up, run and shutdown call
 * the entry points in this order ("may" says what a module may do there):
 *
 *  1. Slot cards, slot 0 to 7: preload (the host fills preload_ptr), then
 *     `init` (read settings, open files; no console or processor exists yet),
 *     for a DMA card `dmainit` (may already move memory through the routines
 *     it is handed; the keyboard reads 0 and the cycle count is 0).
 *  2. The console and the processor are bound, the system ROM is loaded.
 *  3. Cards' `hostservices` (optional), slot 0 to 7; `overrideranges`
 *     (optional), once per card.
 *  4. `cpuinit`, then the processor's `hostservices`, `cpureset`,
 *     `cpusetrate`(65); `ttyinit`, then the console's `hostservices`.
 *  5. Machine reset: cards' `reset`, 7 down to 0; `cpureset` (also at every
 *     console reset code, from inside hostloop).
 *  6. `cpurun` for the whole run. Inside it, for every access of the
 *     processor (or a DMA card): the cards' `override_rd`/`override_wr`,
 *     then one of `read16`, `write16`, `read256`, `write256`, `read2048`,
 *     `write2048`, `ttyin`, `ttyout`, `ttywrite`, `ttyiie`. These must not
 *     allocate, block or print on the way; a DMA card's `write16` may call
 *     memread/memwrite (nesting is bounded by the host); any of them may
 *     read the cycle count, peek, and raise or release an interrupt line.
 *     Once per step (65 cycles, 1 while tracing), from `hostloop`: every
 *     card's `loop` (slot order), then `ttyloop`, whose code the host acts
 *     on after it returns: reset, trace, a card's `config` (may open a modal
 *     dialog; the machine waits), a save or restore of the state, which
 *     calls `statesize`/`statesave` or `stateload` of every module, or
 *     fast-forward on and off.
 *     `drivestatus` and the `mount` service: any time outside an access.
 *  7. Shutdown: `ttydeinit`, then cards' `deinit` 7 down to 0 (write the
 *     settings back, close files; a DMA card may still move memory). The
 *     console and processor libraries are unloaded; cards stay loaded.
 *
 * A signal that ends the run may jump out of any of these (a module stuck in
 * a system call); the shutdown of step 7 still follows.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define TESSARY_EXTERN_C extern "C"
#else
#define TESSARY_EXTERN_C extern
#endif

/* Marks one export of a module. Modules are compiled with hidden visibility,
 * so `nm -D` on a module lists exactly what carries this mark. */
#define TESSARY_EXPORT TESSARY_EXTERN_C __attribute__((visibility("default")))

/* ---- Module types --------------------------------------------------------
 * `mod_type` is four bytes, not NUL-terminated; the host compares them as one
 * 32-bit word, so exactly these four characters in this order decide the kind. */
#define TESSARY_TYPE_WORD(a, b, c, d)                                                          \
    ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) | \
     ((uint32_t)(uint8_t)(d) << 24))
#define TESSARY_TYPE_CONSOLE TESSARY_TYPE_WORD('T', 'T', 'Y', 'P')
#define TESSARY_TYPE_CPU TESSARY_TYPE_WORD('6', '5', '0', '2')
#define TESSARY_TYPE_SLOT TESSARY_TYPE_WORD('S', 'L', 'O', 'T')

/* Defines the five common data exports (unprefixed, in every module):
 *   TESSARY_MODULE_INFO("SLOT", "LPT Interface", "lpt", "0.01", "notice");  */
#define TESSARY_MODULE_INFO(type4, name, prefix, version, copyright)   \
    TESSARY_EXPORT const char mod_type[4];                             \
    TESSARY_EXPORT const char *mod_name;                               \
    TESSARY_EXPORT const char *mod_pref;                               \
    TESSARY_EXPORT const char *mod_vers;                               \
    TESSARY_EXPORT const char *mod_copr;                               \
    const char mod_type[4] = {type4[0], type4[1], type4[2], type4[3]}; \
    const char *mod_name = name;                                       \
    const char *mod_pref = prefix;                                     \
    const char *mod_vers = version;                                    \
    const char *mod_copr = copyright

/* The host formats "%s_%s" (prefix, bare name) into a buffer of this size. */
#define TESSARY_SYMBOL_NAME_MAX 256

/* ---- Results and special numbers ---------------------------------------- */
#define TESSARY_OK 0
#define TESSARY_FAIL (-1)
/* A card's `init` result asking for direct memory access (then `dmainit`). */
#define TESSARY_WANTS_DMA 6502

/* Command codes returned by a console's `ttyloop`. */
#define TTY_NOTHING 0
#define TTY_QUIT (-1)
#define TTY_RESET 1
#define TTY_TRACE 6502
#define TTY_CONFIG_SLOT0 10 /* 10 + n: configure the card in slot n (0-7) */

/* `hostloop` results. */
#define HOSTLOOP_CONTINUE 0
#define HOSTLOOP_STOP 3

/* Soft-switch state bytes hold exactly one of these. */
#define SWITCH_OFF 0x00
#define SWITCH_ON 0x80

/* ---- Host routines handed to modules ------------------------------------ */

/* A full CPU-visible read of `address` (0-$FFFF): soft switches, slot I/O and
 * the cards' override hooks all act as for a processor read. The low eight
 * bits of the result are the byte on the bus. */
typedef int (*tessary_memread_fn)(int address);
/* A full CPU-visible write of `value` (0-255) to `address`. */
typedef void (*tessary_memwrite_fn)(int address, int value);
/* One scan-line step of the machine, called by the CPU between instructions
 * once every `rate` cycles. 0: go on; HOSTLOOP_STOP: make `cpurun` return. */
typedef int (*tessary_hostloop_fn)(void);

/* ---- MachineState ---------------------------------------------------------
 * Owned by the host, shared with the console module through `ttyinit`.
 * Host and console are built apart, so the layout is fixed byte by byte.
 * Fields `store80` .. `lc_bank2` hold exactly SWITCH_OFF or SWITCH_ON: the
 * host passes them on as bit 7 of the IIe status reads. The four display
 * fields are written by the console, 0 or 1, and tested for zero only.     */
typedef struct MachineState {
    uint8_t iie;         /*  0: 1 for a 16K ROM (Apple IIe), 0 for 12K (II Plus) */
    uint8_t store80;     /*  1: 80STORE */
    uint8_t ramrd;       /*  2: RAMRD */
    uint8_t ramwrt;      /*  3: RAMWRT */
    uint8_t altzp;       /*  4: ALTZP */
    uint8_t intcxrom;    /*  5: INTCXROM */
    uint8_t slotc3rom;   /*  6: SLOTC3ROM */
    uint8_t col80;       /*  7: 80COL */
    uint8_t dhires;      /*  8: double hi-res, set at $C05E, cleared at $C05F */
    uint8_t altcharset;  /*  9: ALTCHARSET */
    uint8_t ioudis;      /* 10: IOUDIS */
    uint8_t an3;         /* 11: annunciator 3 */
    uint8_t open_apple;  /* 12: left apple key (push button 0), console */
    uint8_t solid_apple; /* 13: right apple key (push button 1), console */
    uint8_t lc_read;     /* 14: built-in language card reads RAM */
    uint8_t lc_write;    /* 15: built-in language card writes RAM */
    uint8_t lc_bank2;    /* 16: built-in language card bank 2 at $D000 */
    uint8_t text;        /* 17: TEXT, console */
    uint8_t mixed;       /* 18: MIXED, console */
    uint8_t page2;       /* 19: PAGE2, console */
    uint8_t hires;       /* 20: HIRES, console */
    uint8_t reserved[3]; /* 21-23 */
    uint8_t *memory;     /* the 131072-byte image: main 64K, then auxiliary 64K */
} MachineState;

#define TESSARY_MEMORY_SIZE 131072
#define TESSARY_AUX_OFFSET 0x10000
#define TESSARY_ROM_SIZE 16384

#ifdef __cplusplus
static_assert(offsetof(MachineState, iie) == 0, "iie at 0");
static_assert(offsetof(MachineState, store80) == 1, "store80 at 1");
static_assert(offsetof(MachineState, ramrd) == 2, "ramrd at 2");
static_assert(offsetof(MachineState, ramwrt) == 3, "ramwrt at 3");
static_assert(offsetof(MachineState, altzp) == 4, "altzp at 4");
static_assert(offsetof(MachineState, intcxrom) == 5, "intcxrom at 5");
static_assert(offsetof(MachineState, slotc3rom) == 6, "slotc3rom at 6");
static_assert(offsetof(MachineState, col80) == 7, "col80 at 7");
static_assert(offsetof(MachineState, dhires) == 8, "dhires at 8");
static_assert(offsetof(MachineState, altcharset) == 9, "altcharset at 9");
static_assert(offsetof(MachineState, ioudis) == 10, "ioudis at 10");
static_assert(offsetof(MachineState, an3) == 11, "an3 at 11");
static_assert(offsetof(MachineState, open_apple) == 12, "open_apple at 12");
static_assert(offsetof(MachineState, solid_apple) == 13, "solid_apple at 13");
static_assert(offsetof(MachineState, lc_read) == 14, "lc_read at 14");
static_assert(offsetof(MachineState, lc_write) == 15, "lc_write at 15");
static_assert(offsetof(MachineState, lc_bank2) == 16, "lc_bank2 at 16");
static_assert(offsetof(MachineState, text) == 17, "text at 17");
static_assert(offsetof(MachineState, mixed) == 18, "mixed at 18");
static_assert(offsetof(MachineState, page2) == 19, "page2 at 19");
static_assert(offsetof(MachineState, hires) == 20, "hires at 20");
static_assert(offsetof(MachineState, memory) ==
                  ((21 + alignof(uint8_t *) - 1) / alignof(uint8_t *)) * alignof(uint8_t *),
              "memory at the first pointer-aligned offset after the byte fields");
static_assert(sizeof(MachineState) == offsetof(MachineState, memory) + sizeof(uint8_t *),
              "nothing after memory");
#endif

/* ---- Function types and export macros ------------------------------------
 * Every entry point has a function type `<kind>_<bare name>_t` and the
 * pointer type the host binds. A module declares its exports from those
 * types with one macro per kind and defines them with TESSARY_EXPORT:
 *
 *   TESSARY_SLOT_EXPORT(lpt, init);   declares  slot_init_t lpt_init;
 *   TESSARY_EXPORT int lpt_init(void) { ... }
 *
 * A definition with another signature then does not compile ("conflicting
 * declaration of C function"). One written without TESSARY_EXPORT would be
 * a C++ overload beside the export; the macro also takes the export's
 * address, so that module then fails to link (modules link with -z defs):
 * either way a wrong signature never reaches the host.
 * TESSARY_SLOT_EXPORTS(lpt) declares all sixteen required exports of a
 * card at once (dmainit and the optional ones one by one), and
 * TESSARY_CONSOLE_EXPORTS the eight of a console. A CPU module declares its
 * exports one by one (ours, two chips of one core, in cpu/run.h).         */
#define TESSARY_DECLARE_EXPORT(type, symbol) \
    TESSARY_EXPORT type symbol;              \
    static type *const tessary_export_check_##symbol __attribute__((used)) = &symbol
#define TESSARY_SLOT_EXPORT(prefix, name) TESSARY_DECLARE_EXPORT(slot_##name##_t, prefix##_##name)
#define TESSARY_CONSOLE_EXPORT(prefix, name) \
    TESSARY_DECLARE_EXPORT(console_##name##_t, prefix##_##name)
#define TESSARY_CPU_EXPORT(prefix, name) TESSARY_DECLARE_EXPORT(cpu_##name##_t, prefix##_##name)

/* ---- Slot card module ("SLOT") ---------------------------------------------
 * Exports, each named prefix + "_" + bare name:
 *   data  preload_name  const char *   file to load before `init` ...
 *   data  preload_size  uint16_t       ... which must have exactly this size ...
 *   data  preload_ptr   uint8_t *      ... into this buffer; null: no preload
 *   functions below.                                                        */
typedef const char *slot_preload_name_t;
typedef uint16_t slot_preload_size_t;
typedef uint8_t *slot_preload_ptr_t;
typedef int slot_init_t(void); /* 0 ready, TESSARY_WANTS_DMA, else failure */
typedef int slot_dmainit_t(tessary_memwrite_fn memwrite, tessary_memread_fn memread);
typedef int slot_reset_t(void);           /* every machine reset, slots 7 down to 0 */
typedef int slot_loop_t(uint32_t cycles); /* once per host step, with cpugetcycles() */
typedef int slot_config_t(void);          /* console code 10 + slot */
typedef int slot_deinit_t(void);          /* shutdown, slots 7 down to 0 */
typedef int slot_read_t(int address);     /* read16/read256: full address; read2048: offset */
typedef int slot_write_t(int address, int value);
typedef slot_read_t slot_read16_t, slot_read256_t, slot_read2048_t;
typedef slot_write_t slot_write16_t, slot_write256_t, slot_write2048_t;
/* Offered every CPU read first: low 16 bits as a signed number; >= 0 is the
 * byte and ends the access, negative passes it on. */
typedef int slot_override_rd_t(int address);
/* Offered every CPU write first: low 16 bits 0 consumes the write. */
typedef int slot_override_wr_t(int address, int value);

typedef slot_init_t *slot_init_fn;
typedef slot_dmainit_t *slot_dmainit_fn;
typedef slot_reset_t *slot_reset_fn;
typedef slot_loop_t *slot_loop_fn;
typedef slot_config_t *slot_config_fn;
typedef slot_deinit_t *slot_deinit_fn;
typedef slot_read_t *slot_read_fn;
typedef slot_write_t *slot_write_fn;
typedef slot_override_rd_t *slot_override_rd_fn;
typedef slot_override_wr_t *slot_override_wr_fn;

#define TESSARY_SLOT_EXPORTS(prefix)           \
    TESSARY_SLOT_EXPORT(prefix, preload_name); \
    TESSARY_SLOT_EXPORT(prefix, preload_size); \
    TESSARY_SLOT_EXPORT(prefix, preload_ptr);  \
    TESSARY_SLOT_EXPORT(prefix, init);         \
    TESSARY_SLOT_EXPORT(prefix, reset);        \
    TESSARY_SLOT_EXPORT(prefix, loop);         \
    TESSARY_SLOT_EXPORT(prefix, config);       \
    TESSARY_SLOT_EXPORT(prefix, deinit);       \
    TESSARY_SLOT_EXPORT(prefix, read16);       \
    TESSARY_SLOT_EXPORT(prefix, write16);      \
    TESSARY_SLOT_EXPORT(prefix, read256);      \
    TESSARY_SLOT_EXPORT(prefix, write256);     \
    TESSARY_SLOT_EXPORT(prefix, read2048);     \
    TESSARY_SLOT_EXPORT(prefix, write2048);    \
    TESSARY_SLOT_EXPORT(prefix, override_rd);  \
    TESSARY_SLOT_EXPORT(prefix, override_wr)

/* ---- Console module ("TTYP") -----------------------------------------------
 *   data  ttykey  uint8_t  keyboard latch: bit 7 strobe, bits 0-6 the code  */
typedef uint8_t console_ttykey_t;
typedef int console_ttyinit_t(MachineState *state); /* once, before the first reset */
typedef int console_ttydeinit_t(void);              /* once, after cpurun returned */
typedef int console_ttyloop_t(void);                /* once per host step: a TTY_ code */
typedef int console_ttyin_t(int low_address); /* reads of $C000-$C01F, $C030-$C03F, $C050-$C05F */
typedef int console_ttyout_t(int low_address, int value);
typedef int console_ttywrite_t(int image_offset,
                               int value); /* display memory written; +$10000 aux */
typedef int console_ttyiie_t(void);        /* IIe: a $C000-$C00F write changed MachineState */

typedef console_ttyinit_t *tty_init_fn;
typedef console_ttydeinit_t *tty_deinit_fn;
typedef console_ttyloop_t *tty_loop_fn;
typedef console_ttyin_t *tty_in_fn;
typedef console_ttyout_t *tty_out_fn;
typedef console_ttywrite_t *tty_write_fn;
typedef console_ttyiie_t *tty_iie_fn;

#define TESSARY_CONSOLE_EXPORTS(prefix)        \
    TESSARY_CONSOLE_EXPORT(prefix, ttykey);    \
    TESSARY_CONSOLE_EXPORT(prefix, ttyinit);   \
    TESSARY_CONSOLE_EXPORT(prefix, ttydeinit); \
    TESSARY_CONSOLE_EXPORT(prefix, ttyloop);   \
    TESSARY_CONSOLE_EXPORT(prefix, ttyin);     \
    TESSARY_CONSOLE_EXPORT(prefix, ttyout);    \
    TESSARY_CONSOLE_EXPORT(prefix, ttywrite);  \
    TESSARY_CONSOLE_EXPORT(prefix, ttyiie)

/* ---- CPU module ("6502") ---------------------------------------------------
 * Exports: cpureset cpurun cpuinit cpuseta cpusetx cpusety cpusets cpusetp
 * cpusetpc cpusetrate cpugeta cpugetx cpugety cpugets cpugetp cpugetpc
 * cpugetrate cpugetcycles.                                                 */
typedef int cpu_cpuinit_t(tessary_memwrite_fn memwrite, tessary_memread_fn memread,
                          tessary_hostloop_fn hostloop);
typedef int cpu_call_t(void);              /* cpureset, cpurun, cpuget* */
typedef int cpu_setter_t(int value);       /* cpuset*, cpusetrate */
typedef uint32_t cpu_cpugetcycles_t(void); /* cycles since cpuinit, wrapping at 32 bits */
typedef cpu_call_t cpu_cpureset_t, cpu_cpurun_t, cpu_cpugeta_t, cpu_cpugetx_t, cpu_cpugety_t,
    cpu_cpugets_t, cpu_cpugetp_t, cpu_cpugetpc_t, cpu_cpugetrate_t;
typedef cpu_setter_t cpu_cpuseta_t, cpu_cpusetx_t, cpu_cpusety_t, cpu_cpusets_t, cpu_cpusetp_t,
    cpu_cpusetpc_t, cpu_cpusetrate_t;

typedef cpu_cpuinit_t *cpu_init_fn;
typedef cpu_call_t *cpu_void_fn;
typedef cpu_setter_t *cpu_set_fn;
typedef cpu_cpugetcycles_t *cpu_cycles_fn;

/* ---- Interface 2: optional exports -----------------------------------------
 * Everything above is the first interface, unchanged. The entry points below
 * are optional: the host looks each up by the same "%s_%s" name and, when a
 * module does not export it, simply does without. A module that exports none
 * of them loads and behaves exactly as a module of the first interface.   */
#define TESSARY_INTERFACE_VERSION 2

/* Processor interrupt inputs (CPU module): cpuirq, cpunmi.
 * `level` nonzero: the line is asserted (held low on the real bus); 0: it is
 * released. The host wires its sources together (any source asserting holds
 * the line) and calls only when the line changes. IRQ is level-sensitive:
 * taken at an instruction boundary while asserted and the I flag is clear.
 * NMI is edge-triggered: one interrupt per release-to-assert change. Either
 * may be called from inside memread, memwrite or hostloop, in the middle of
 * an instruction; the processor acts on it at the next instruction boundary
 * (a WAI also ends on an asserted IRQ, masked or not). Returns 0.          */
typedef int cpu_line_t(int level);
typedef cpu_line_t cpu_cpuirq_t, cpu_cpunmi_t;
typedef cpu_line_t *cpu_line_fn;

/* Save states (every module kind): statesize, statesave, stateload.
 * statesize: the number of bytes statesave writes now; negative: the module
 *   cannot save at this moment.
 * statesave: writes exactly `size` bytes (statesize's answer); 0 on success.
 * stateload: restores from `size` bytes that statesave of the same module
 *   wrote; 0 on success; nonzero refuses the data and leaves the module's
 *   state untouched. It may also be handed the bytes of its own statesave
 *   of a moment ago, to undo a restore that another module refused.
 * All three are called only between host steps (from inside hostloop, after
 * the console's ttyloop), never inside a bus access; the machine is quiet.
 * Host resources (files, windows) are never saved: a module rebuilds them
 * from what it restored (an image name, a head position).                 */
typedef int module_state_size_t(void);
typedef int module_state_save_t(uint8_t *buffer, int size);
typedef int module_state_load_t(const uint8_t *buffer, int size);
typedef module_state_size_t *module_state_size_fn;
typedef module_state_save_t *module_state_save_fn;
typedef module_state_load_t *module_state_load_fn;
typedef module_state_size_t slot_statesize_t, console_statesize_t, cpu_statesize_t;
typedef module_state_save_t slot_statesave_t, console_statesave_t, cpu_statesave_t;
typedef module_state_load_t slot_stateload_t, console_stateload_t, cpu_stateload_t;

/* ---- Interface 2: console command codes ---------------------------------- */
#define TTY_SAVE_STATE 20 /* save the whole machine to tessary.state */
#define TTY_LOAD_STATE 21 /* restore it */
/* Fast-forward: from 22 until 23 the host runs the machine unpaced (as at
 * ClockRate=Unlimited). `cycles_per_second` in the host services stays the
 * configured rate, so sound keeps the machine's pitch; a console drops the
 * sound it cannot play. */
#define TTY_FAST_FORWARD 22
#define TTY_NORMAL_SPEED 23

/* ---- Interface 2: host services -------------------------------------------
 * A module that exports `<prefix>_hostservices` receives this record once:
 * a card after its init (and dmainit), once the system ROM is loaded, so
 * that `iie` is known (slots 0-7 in order, before cpuinit); the processor
 * right after cpuinit; the console right after ttyinit. The record and
 * everything it points to live for the whole process, so a module keeps the
 * pointer. Fields are only ever added at the end; `size` says how many bytes
 * this host filled: check it before using a field added after version 2. */

/* What a card reports of one drive, for drive lights (optional `drivestatus`). */
typedef struct TessaryDriveStatus {
    uint8_t present; /* an image is in the drive */
    uint8_t active;  /* Disk II: the motor turns; block device: accessed within the last frame */
    uint8_t writing; /* the last access wrote */
    uint8_t write_protected;
    int32_t
        position; /* Disk II: whole track under the head; block device: last block; -1 unknown */
} TessaryDriveStatus;

/* One change of a sound source's output, in the sound sink. */
typedef struct TessarySoundEvent {
    uint32_t cycle; /* processor cycle from which the level holds */
    uint8_t source; /* 0-31: a slot's number for cards, 16+ for the host's own */
    uint8_t reserved;
    int16_t left, right; /* the source's output level from `cycle` on */
} TessarySoundEvent;

typedef struct TessaryHostServices {
    uint32_t version;           /* TESSARY_INTERFACE_VERSION */
    uint32_t size;              /* sizeof the record as this host filled it */
    int iie;                    /* 1: Apple IIe, 0: Apple II Plus */
    uint32_t cycles_per_second; /* processor cycles per second of real time; 0: unpaced */
    /* Processor cycles since cpuinit, exact to the cycle inside a bus access
     * (as exact as the processor module keeps its count); 0 before cpuinit. */
    uint32_t (*cycles)(void);
    /* The byte the processor would read at `address`, without side effects. */
    int (*peek)(int address);
    /* Interrupt lines, wired-OR over sources 0-31 (a card uses its slot number):
     * level nonzero holds the line, 0 lets go. Any time, even inside an access.
     * Without the processor's cpuirq/cpunmi the lines go nowhere. */
    void (*irq)(int source, int level);
    void (*nmi)(int source, int level);
    /* The sound sink: the output of `source` is (left, right) from `cycle` on.
     * Calls of one source come in cycle order. The sink holds a fixed number
     * of events; when it is full the oldest is dropped (and counted). */
    void (*sound)(int source, uint32_t cycle, int left, int right);
    /* For the console that plays sound: moves up to `max` pending events, in
     * the order they were handed in (each source's in cycle order), into
     * `events`; returns how many. */
    int (*sound_read)(TessarySoundEvent *events, int max);
    /* Asks the card in `slot` to put the image `path` into drive `drive`
     * (1 or 2); 0 done, -1 no such card/drive or refused (the card said why).
     * Only from outside a bus access (a console's ttyloop, a card's loop). */
    int (*mount)(int slot, int drive, const char *path);
    /* The card's drive status, as its optional `drivestatus` gives it; -1 none. */
    int (*drive_status)(int slot, int drive, TessaryDriveStatus *status);
    /* One line (no newline needed) on standard error. */
    void (*log)(const char *line);
    /* Sound events dropped so far because the sink was full. */
    uint32_t (*sound_dropped)(void);
    /* The console's joystick (a game controller, the mouse): paddles 0 and 1
     * at `x` and `y`, 0-255 (128 centred; clamped), push buttons 0 and 1 held
     * in bits 0 and 1 of `buttons`. From the first call on the game port
     * reads these instead of the host's own joystick; `x` negative hands it
     * back. Any time outside a bus access (a console's ttyloop). */
    void (*paddles)(int x, int y, int buttons);
} TessaryHostServices;

typedef int module_hostservices_t(const TessaryHostServices *services);
typedef module_hostservices_t *module_hostservices_fn;
typedef module_hostservices_t slot_hostservices_t, console_hostservices_t, cpu_hostservices_t;

/* Card extras (optional exports of a slot card). */
/* drivestatus: 0 and `status` filled, or -1: no such drive. Any time outside
 * a bus access; it only reads the card's state. */
typedef int slot_drivestatus_t(int drive, TessaryDriveStatus *status);
/* mount: puts the image `path` into `drive` (1 or 2) as the card's own
 * dialog would; 0 mounted, -1 refused (the card says why on standard error). */
typedef int slot_mount_t(int drive, const char *path);
/* overrideranges: the address ranges (inclusive) the card's override hooks
 * can ever claim, for the whole run; returns how many it wrote (at most
 * `max`); 0: it never overrides. Asked once, after every card is linked.
 * The host then never offers the card's hooks an access outside the ranges
 * of all cards; a card that claims outside its ranges breaks the machine. */
typedef struct TessaryRange {
    uint16_t first, last;
} TessaryRange;
typedef int slot_overrideranges_t(TessaryRange *ranges, int max);
typedef slot_drivestatus_t *slot_drivestatus_fn;
typedef slot_mount_t *slot_mount_fn;
typedef slot_overrideranges_t *slot_overrideranges_fn;
