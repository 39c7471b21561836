#include "host/startup.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "host/binding.h"
#include "host/bus.h"
#include "host/clock_rate.h"
#include "host/config_file.h"
#include "host/gameport.h"
#include "host/host_state.h"
#include "host/interrupts.h"
#include "host/loadexact.h"
#include "host/output.h"
#include "host/save_state.h"
#include "host/services.h"
#include "host/signals.h"
#include "host/step.h"
#include "platform/dynload.h"
#include "platform/profile.h"

namespace {

constexpr std::size_t kValueSize = 256;
constexpr unsigned long kRomIIPlus = 12288;
constexpr unsigned long kRomIIe = 16384;

struct StartupConfig {
    char path[1024];
    char console[kValueSize];
    char cpu[kValueSize];
    char bios[kValueSize];
};

StartupConfig config;
// ttyinit has run, so the shutdown owes the console its ttydeinit.
bool console_started;

// A key counts as given when it has at least one character.
bool read_value(const char *section, const char *key, char *out) {
    return profile_get_string(section, key, "", out, kValueSize, config.path) > 0;
}

void link_slot_cards() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        char key[16];
        char file_name[kValueSize];
        std::snprintf(key, sizeof key, "Slot%d", slot);
        if (!read_value("SlotCards", key, file_name)) continue;
        if (!link_slot(file_name, slot))
            report_error("Could not link %s to slot %d\n", file_name, slot);
    }
}

// A bare ROM name that is not in the current folder is looked for beside the
// installed modules, where the build puts our own ROMs, as module names are.
// Found in neither place, the name stays as given for the messages.
const char *find_rom(const char *name, char *beside_modules, std::size_t size) {
    struct stat info;
    if (std::strchr(name, '/') || lstat(name, &info) == 0) return name;
    const char *folder = dynload_module_dir();
    if (!folder[0]) return name;
    int length = std::snprintf(beside_modules, size, "%s/%s", folder, name);
    if (length < 0 || static_cast<std::size_t>(length) >= size || stat(beside_modules, &info) != 0)
        return name;
    return beside_modules;
}

// A 12K image is an Apple II Plus, a 16K one an Apple IIe.
void load_system_rom() {
    if (!read_value("System", "BIOS", config.bios))
        std::snprintf(config.bios, sizeof config.bios, "%s", "apple2p.rom");
    host.machine.iie = 0;
    host.machine.memory = host.memory;
    char installed[sizeof config.bios + 4096];
    const char *rom = find_rom(config.bios, installed, sizeof installed);
    if (loadexact(rom, kRomIIPlus, host.rom, true) == 0) return;
    if (loadexact(rom, kRomIIe, host.rom, false) == 0) {
        host.machine.iie = 1;
        return;
    }
    report_error("No BIOS loaded\n");
}

// The same for a quit, a signal and a module left stuck by a signal: whatever
// has started is closed, and every linked card writes its settings back.
void shut_down() {
    signals_shutdown_begun();
    if (console_started) host.console.ttydeinit();
    bus_release_console();  // a card's deinit may still move memory
    for (int slot = kSlotCount - 1; slot >= 0; --slot) {
        if (host.slots[slot].handle) host.slots[slot].deinit();
    }
    unload_console();
    unload_cpu();
}

}  // namespace

int run_tessary() {
    signals_install();
    output_prepare();
    if (!profile_config_path(config.path, sizeof config.path)) config.path[0] = '\0';
    for (SlotEntry &slot : host.slots) slot.handle = nullptr;
    (void)std::fputs(kBanner, stdout);  // a failure is reported at the end of the run
    output_flush();
    config_file_report(config.path);

    // A module stuck in a system call when a signal asks to quit is left
    // here (host/signals.h); only globals are relied on past this point.
    if (sigsetjmp(quit_escape, 1) != 0) {
        shut_down();
        return signals_exit_status(0);
    }
    signals_escape_ready();

    bool console_given = read_value("System", "Console", config.console);
    bool cpu_given = read_value("System", "CPU", config.cpu);
    link_slot_cards();
    // A failed start-up cleans nothing up, but no signal may jump back in.
    if (!console_given) {
        signals_shutdown_begun();
        report_error("No console loaded\n");
        return -1;
    }
    if (!cpu_given) {
        signals_shutdown_begun();
        report_error("No CPU loaded\n");
        return -1;
    }
    if (bind_console(config.console) != BindResult::Bound ||
        bind_cpu(config.cpu) != BindResult::Bound) {
        signals_shutdown_begun();
        return -1;
    }
    load_system_rom();
    print_banner_entry("CPU", host.cpu.data);
    print_banner_entry("Console", host.console.data);

    host.bus.expansion_rom_owner = 0;
    joyinit(&kPlatformJoystick);
    std::uint32_t steps_per_second = clock_rate_from_config(config.path);
    save_state_locate(config.path);
    // Cards learn the machine model with the services, so only now.
    services_prepare(steps_per_second);
    services_offer_cards();
    bus_prepare();
    step_prepare();
    host.cpu.cpuinit(host.bus.write, host.bus.read, hostloop);
    services_offer(host.cpu.extras);
    interrupts_connect();
    host.cpu.cpureset();
    host.cpu.cpusetrate(kCyclesPerStep);
    step_start(&kPlatformClock);
    step_set_rate(steps_per_second);
    *host.console.ttykey = kInitialKeyLatch;
    host.console.ttyinit(&host.machine);
    services_offer(host.console.extras);
    console_started = true;
    hostreset();

    if (!quit_signal) host.cpu.cpurun();
    shut_down();
    return signals_exit_status(0);
}
