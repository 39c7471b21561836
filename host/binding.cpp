/*
 * Loads modules as shared libraries, checks them and fills the host's binding records with their
 * function addresses. Each module must carry five common data exports, and the first four bytes of
 * mod_type must equal the type constant for its role. Functions are found as "<mod_pref>_<name>"
 * symbols and are copied into a record field at an offset taken from one of the tables below. Slot
 * cards are built in a local entry, preloaded and initialized, and stored in host.slots only after
 * that succeeds. The console and the CPU are bound straight into host.console and host.cpu through
 * one shared path.
 */
#include "host/binding.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/dma.h"
#include "host/loadexact.h"
#include "host/output.h"
#include "platform/dynload.h"

namespace {

// One export a kind of module must have, and where its address goes.
struct RequiredExport {
    const char *name;
    // Byte offset of the record field that receives the address; bind_exports and bind_optional
    // copy sizeof(void *) bytes there.
    std::size_t offset;
};

// The field name is stringized, so each bare export name equals its field name:
// SLOT_EXPORT(read16) gives {"read16", offsetof(SlotEntry, read16)}, which is looked up as
// "<pref>_read16".
#define SLOT_EXPORT(field) \
    { #field, offsetof(SlotEntry, field) }
// Table order is lookup order, so the first entry missing from the module is the one reported.
const RequiredExport kSlotExports[] = {
    SLOT_EXPORT(preload_name), SLOT_EXPORT(preload_size), SLOT_EXPORT(preload_ptr),
    SLOT_EXPORT(write16),      SLOT_EXPORT(write256),     SLOT_EXPORT(write2048),
    SLOT_EXPORT(read16),       SLOT_EXPORT(read256),      SLOT_EXPORT(read2048),
    SLOT_EXPORT(override_rd),  SLOT_EXPORT(override_wr),  SLOT_EXPORT(reset),
    SLOT_EXPORT(loop),         SLOT_EXPORT(init),         SLOT_EXPORT(deinit),
    SLOT_EXPORT(config),
};
#undef SLOT_EXPORT

#define CONSOLE_EXPORT(field) \
    { #field, offsetof(ConsoleBinding, field) }
const RequiredExport kConsoleExports[] = {
    CONSOLE_EXPORT(ttykey),  CONSOLE_EXPORT(ttywrite), CONSOLE_EXPORT(ttyiie),
    CONSOLE_EXPORT(ttyout),  CONSOLE_EXPORT(ttyin),    CONSOLE_EXPORT(ttydeinit),
    CONSOLE_EXPORT(ttyinit), CONSOLE_EXPORT(ttyloop),
};
#undef CONSOLE_EXPORT

#define CPU_EXPORT(field) \
    { #field, offsetof(CpuBinding, field) }
// A CPU module must provide every one of these; cpuirq and cpunmi are bound separately as
// optional.
const RequiredExport kCpuExports[] = {
    CPU_EXPORT(cpureset),   CPU_EXPORT(cpurun),       CPU_EXPORT(cpuinit), CPU_EXPORT(cpuseta),
    CPU_EXPORT(cpusetx),    CPU_EXPORT(cpusety),      CPU_EXPORT(cpusets), CPU_EXPORT(cpusetp),
    CPU_EXPORT(cpusetpc),   CPU_EXPORT(cpusetrate),   CPU_EXPORT(cpugeta), CPU_EXPORT(cpugetx),
    CPU_EXPORT(cpugety),    CPU_EXPORT(cpugets),      CPU_EXPORT(cpugetp), CPU_EXPORT(cpugetpc),
    CPU_EXPORT(cpugetrate), CPU_EXPORT(cpugetcycles),
};
#undef CPU_EXPORT

// Optional exports: looked up by the same names, left null when absent.
#define EXTRAS_EXPORT(field) \
    { #field, offsetof(ModuleExtras, field) }
// Bound into the extras record of slot cards and of both main modules.
const RequiredExport kExtrasExports[] = {
    EXTRAS_EXPORT(statesize),
    EXTRAS_EXPORT(statesave),
    EXTRAS_EXPORT(stateload),
    EXTRAS_EXPORT(hostservices),
};
#undef EXTRAS_EXPORT

#define SLOT_OPTIONAL(field) \
    { #field, offsetof(SlotEntry, field) }
const RequiredExport kSlotOptional[] = {
    SLOT_OPTIONAL(drivestatus),
    SLOT_OPTIONAL(mount),
    SLOT_OPTIONAL(overrideranges),
};
#undef SLOT_OPTIONAL

#define CPU_OPTIONAL(field) \
    { #field, offsetof(CpuBinding, field) }
// Bound only by bind_cpu, after the required CPU exports succeeded.
const RequiredExport kCpuOptional[] = {CPU_OPTIONAL(cpuirq), CPU_OPTIONAL(cpunmi)};
#undef CPU_OPTIONAL

const char *text_or_empty(const char *text) { return text ? text : ""; }

// mod_type is used as raw bytes: its first four are read in native byte order and compared whole
// against a TESSARY_TYPE_* value. memcpy avoids any alignment demand on the exported bytes.
std::uint32_t type_word(const ModuleData &data) {
    std::uint32_t word;
    std::memcpy(&word, data.type, sizeof word);
    return word;
}

// Opens a module, printing "Could not open module" (and the loader's reason
// when a file was there but would not load).
void *open_module(const char *file_name) {
    // The loader's message lands here and is printed only when its first byte is not zero.
    char reason[512];
    void *handle = dynload_open(file_name, reason, sizeof reason);
    if (!handle) {
        report_error("Could not open module %s\n", file_name);
        if (reason[0]) report_error("%s\n", reason);
    }
    return handle;
}

// The five common data exports, in order; false at the first one missing.
bool find_module_data(void *handle, ModuleData &data) {
    // The index of each name matches the assignments below: 0 is the type bytes, and 1 to 4 are
    // the string pointers.
    const char *const names[] = {"mod_type", "mod_name", "mod_pref", "mod_vers", "mod_copr"};
    void *addresses[5];
    for (int i = 0; i < 5; ++i) {
        addresses[i] = dynload_symbol(handle, names[i]);
        if (!addresses[i]) return false;
    }
    // mod_type's address is the type bytes themselves, while the other four are addresses of char
    // pointers that are dereferenced when used.
    data.type = static_cast<const char *>(addresses[0]);
    data.name = static_cast<const char *const *>(addresses[1]);
    data.pref = static_cast<const char *const *>(addresses[2]);
    data.vers = static_cast<const char *const *>(addresses[3]);
    data.copr = static_cast<const char *const *>(addresses[4]);
    return true;
}

// Looks up prefix_name; null when missing or when the name would not fit.
void *find_prefixed(void *handle, const ModuleData &data, const char *bare_name) {
    char symbol[TESSARY_SYMBOL_NAME_MAX];
    int length =
        std::snprintf(symbol, sizeof symbol, "%s_%s", text_or_empty(*data.pref), bare_name);
    // snprintf returns the length it wanted, so a value at or above the buffer size means the name
    // was cut short. A shortened name is never looked up, because it could match some other
    // symbol.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof symbol) return nullptr;
    return dynload_symbol(handle, symbol);
}

// Fills `binding` with every export in `exports`; at the first one missing,
// reports it and returns false.
template <std::size_t N>
bool bind_exports(void *handle, const ModuleData &data, const char *file_name,
                  const RequiredExport (&exports)[N], void *binding) {
    // Stops at the first missing export, so fields bound before it keep their addresses.
    for (const RequiredExport &required : exports) {
        void *address = find_prefixed(handle, data, required.name);
        if (!address) {
            report_error("Could not find a '%s' function in %s\n", required.name, file_name);
            return false;
        }
        std::memcpy(static_cast<char *>(binding) + required.offset, &address, sizeof address);
    }
    return true;
}

// Fills in whichever of `exports` the module has; the others stay null.
template <std::size_t N>
void bind_optional(void *handle, const ModuleData &data, const RequiredExport (&exports)[N],
                   void *binding) {
    for (const RequiredExport &optional : exports) {
        void *address = find_prefixed(handle, data, optional.name);
        // A missing export writes null, so a field that held something earlier is cleared.
        std::memcpy(static_cast<char *>(binding) + optional.offset, &address, sizeof address);
    }
}

// Only the console and CPU bindings are unloaded before the exit.
[[noreturn]] void exit_not_a_module(const char *file_name) {
    report_error("%s is not a module\n", file_name);
    unload_console();
    unload_cpu();
    std::exit(1);
}

// Shared by bind_console and bind_cpu, with `binding` being host.console or host.cpu.
template <typename Binding, std::size_t N>
BindResult bind_main_module(Binding &binding, const char *file_name, std::uint32_t expected_type,
                            const char *kind, const RequiredExport (&exports)[N]) {
    void *handle = open_module(file_name);
    if (!handle) return BindResult::CouldNotOpen;
    // The handle is stored before any check, so the unload calls on the failure paths below also
    // close this module.
    binding.handle = handle;
    if (!find_module_data(handle, binding.data)) exit_not_a_module(file_name);
    if (type_word(binding.data) != expected_type) {
        report_error("%s is not a %s module\n", file_name, kind);
        unload_console();
        unload_cpu();
        return BindResult::WrongType;
    }
    if (!bind_exports(handle, binding.data, file_name, exports, &binding)) {
        unload_console();
        unload_cpu();
        std::exit(1);
    }
    // The optional extras go last, and only once every required function is bound.
    bind_optional(handle, binding.data, kExtrasExports, &binding.extras);
    return BindResult::Bound;
}

}  // namespace

void print_banner_entry(const char *label, const ModuleData &data) {
    std::printf("%s is %s Version %s\n%s\n", label, text_or_empty(*data.name),
                text_or_empty(*data.vers), text_or_empty(*data.copr));
    // Flushing here puts the banner out before any later output.
    output_flush();
}

bool link_slot(const char *file_name, int slot) {
    // The slot number is checked before anything is opened, so a bad number loads nothing.
    if (slot < 0 || slot >= kSlotCount) {
        report_error("Invalid slot %d\n", slot);
        return false;
    }
    void *handle = open_module(file_name);
    if (!handle) return false;
    // Zeroed, so optional exports and dmainit stay null unless they are found; host.slots is left
    // untouched until linking succeeds.
    SlotEntry entry = {};
    entry.handle = handle;
    if (!find_module_data(handle, entry.data)) exit_not_a_module(file_name);
    bool linked = false;
    if (type_word(entry.data) != TESSARY_TYPE_SLOT) {
        report_error("%s is not a slot module\n", file_name);
    } else if (bind_exports(handle, entry.data, file_name, kSlotExports, &entry)) {
        bind_optional(handle, entry.data, kExtrasExports, &entry.extras);
        bind_optional(handle, entry.data, kSlotOptional, &entry);
        // preload_ptr holds the address of the card's buffer pointer. A null buffer needs no
        // preload; otherwise loadexact must return 0 when filling preload_size bytes from the
        // preload file, or init is never called.
        std::uint8_t *preload_buffer = *entry.preload_ptr;
        bool preloaded =
            !preload_buffer || loadexact(text_or_empty(*entry.preload_name), *entry.preload_size,
                                         preload_buffer, false) == 0;
        if (preloaded) {
            int result = entry.init();
            // TESSARY_OK links the card. TESSARY_WANTS_DMA also needs a "<pref>_dmainit" export,
            // which is handed to dma_card_init. Any other result fails.
            if (result == TESSARY_OK) {
                linked = true;
            } else if (result == TESSARY_WANTS_DMA) {
                void *dmainit = find_prefixed(handle, entry.data, "dmainit");
                if (!dmainit) {
                    report_error("Could not find a '%s' function in %s\n", "dmainit", file_name);
                } else {
                    std::memcpy(&entry.dmainit, &dmainit, sizeof dmainit);
                    dma_card_init(entry.dmainit);
                    linked = true;
                }
            } else {
                report_error("Could not initialize module %s\n", file_name);
            }
        }
    }
    // Every failure after the open closes the handle, including a failure after init or
    // dma_card_init has run.
    if (!linked) {
        dynload_close(handle);
        return false;
    }
    host.slots[slot] = entry;
    // "Slot " plus any int value and the terminator fits in 16 bytes.
    char label[16];
    std::snprintf(label, sizeof label, "Slot %d", slot);
    print_banner_entry(label, entry.data);
    return true;
}

BindResult bind_console(const char *file_name) {
    return bind_main_module(host.console, file_name, TESSARY_TYPE_CONSOLE, "console",
                            kConsoleExports);
}

BindResult bind_cpu(const char *file_name) {
    BindResult result = bind_main_module(host.cpu, file_name, TESSARY_TYPE_CPU, "CPU", kCpuExports);
    // The optional CPU routines are bound only after a full bind; otherwise host.cpu has already
    // been reset.
    if (result == BindResult::Bound)
        bind_optional(host.cpu.handle, host.cpu.data, kCpuOptional, &host.cpu);
    return result;
}

void unload_console() {
    dynload_close(host.console.handle);
    // Resetting to an empty record nulls every function pointer, which bus_stand_in then fills.
    host.console = ConsoleBinding{};
}

void unload_cpu() {
    dynload_close(host.cpu.handle);
    host.cpu = CpuBinding{};
}
