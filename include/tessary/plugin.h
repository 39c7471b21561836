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
 */
#ifndef TESSARY_PLUGIN_H
#define TESSARY_PLUGIN_H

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
#define TESSARY_TYPE_WORD(a, b, c, d) \
    ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | \
     ((uint32_t)(uint8_t)(c) << 16) | ((uint32_t)(uint8_t)(d) << 24))
#define TESSARY_TYPE_CONSOLE TESSARY_TYPE_WORD('T', 'T', 'Y', 'P')
#define TESSARY_TYPE_CPU     TESSARY_TYPE_WORD('6', '5', '0', '2')
#define TESSARY_TYPE_SLOT    TESSARY_TYPE_WORD('S', 'L', 'O', 'T')

/* Defines the five common data exports (unprefixed, in every module):
 *   TESSARY_MODULE_INFO("SLOT", "LPT Interface", "lpt", "0.01", "notice");  */
#define TESSARY_MODULE_INFO(type4, name, prefix, version, copyright)          \
    TESSARY_EXPORT const char mod_type[4];                                    \
    TESSARY_EXPORT const char *mod_name;                                      \
    TESSARY_EXPORT const char *mod_pref;                                      \
    TESSARY_EXPORT const char *mod_vers;                                      \
    TESSARY_EXPORT const char *mod_copr;                                      \
    const char mod_type[4] = {type4[0], type4[1], type4[2], type4[3]};        \
    const char *mod_name = name;                                              \
    const char *mod_pref = prefix;                                            \
    const char *mod_vers = version;                                           \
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

/* ---- Slot card module ("SLOT") ---------------------------------------------
 * Exports, each named prefix + "_" + bare name:
 *   data  preload_name  const char *   file to load before `init` ...
 *   data  preload_size  uint16_t       ... which must have exactly this size ...
 *   data  preload_ptr   uint8_t *      ... into this buffer; null: no preload
 *   functions below.                                                        */
typedef int (*slot_init_fn)(void);          /* 0 ready, TESSARY_WANTS_DMA, else failure */
typedef int (*slot_dmainit_fn)(tessary_memwrite_fn memwrite, tessary_memread_fn memread);
typedef int (*slot_reset_fn)(void);         /* every machine reset, slots 7 down to 0 */
typedef int (*slot_loop_fn)(uint32_t cycles); /* once per host step, with cpugetcycles() */
typedef int (*slot_config_fn)(void);        /* console code 10 + slot */
typedef int (*slot_deinit_fn)(void);        /* shutdown, slots 7 down to 0 */
typedef int (*slot_read_fn)(int address);   /* read16/read256: full address; read2048: offset */
typedef int (*slot_write_fn)(int address, int value);
/* Offered every CPU read first: low 16 bits as a signed number; >= 0 is the
 * byte and ends the access, negative passes it on. */
typedef int (*slot_override_rd_fn)(int address);
/* Offered every CPU write first: low 16 bits 0 consumes the write. */
typedef int (*slot_override_wr_fn)(int address, int value);

/* ---- Console module ("TTYP") -----------------------------------------------
 *   data  ttykey  uint8_t  keyboard latch: bit 7 strobe, bits 0-6 the code  */
typedef int (*tty_init_fn)(MachineState *state); /* once, before the first reset */
typedef int (*tty_deinit_fn)(void);              /* once, after cpurun returned */
typedef int (*tty_loop_fn)(void);                /* once per host step: a TTY_ code */
typedef int (*tty_in_fn)(int low_address);       /* reads of $C000-$C01F, $C030-$C03F, $C050-$C05F */
typedef int (*tty_out_fn)(int low_address, int value);
typedef int (*tty_write_fn)(int image_offset, int value); /* display memory written; +$10000 aux */
typedef int (*tty_iie_fn)(void);                 /* IIe: a $C000-$C00F write changed MachineState */

/* ---- CPU module ("6502") ---------------------------------------------------
 * Exports: cpureset cpurun cpuinit cpuseta cpusetx cpusety cpusets cpusetp
 * cpusetpc cpusetrate cpugeta cpugetx cpugety cpugets cpugetp cpugetpc
 * cpugetrate cpugetcycles.                                                 */
typedef int (*cpu_init_fn)(tessary_memwrite_fn memwrite, tessary_memread_fn memread,
                           tessary_hostloop_fn hostloop);
typedef int (*cpu_void_fn)(void);      /* cpureset, cpurun, cpuget* */
typedef int (*cpu_set_fn)(int value);  /* cpuset*, cpusetrate */
typedef uint32_t (*cpu_cycles_fn)(void); /* cycles since cpuinit, wrapping at 32 bits */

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
typedef int (*cpu_line_fn)(int level);

/* Save states (every module kind): statesize, statesave, stateload.
 * statesize: the number of bytes statesave writes now; negative: the module
 *   cannot save at this moment.
 * statesave: writes exactly `size` bytes (statesize's answer); 0 on success.
 * stateload: restores from `size` bytes that statesave of the same module
 *   wrote; 0 on success; nonzero refuses the data and leaves the module's
 *   state untouched. Called only between host steps, never inside an access.
 * Host resources (files, windows) are never saved: a module rebuilds them
 * from what it restored (an image name, a head position).                 */
typedef int (*module_state_size_fn)(void);
typedef int (*module_state_save_fn)(uint8_t *buffer, int size);
typedef int (*module_state_load_fn)(const uint8_t *buffer, int size);

#endif /* TESSARY_PLUGIN_H */
