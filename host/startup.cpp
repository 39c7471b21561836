#include "host/startup.h"

#include <cstdio>

#include "host/binding.h"
#include "host/bus.h"
#include "host/gameport.h"
#include "host/host_state.h"
#include "host/loadexact.h"
#include "host/output.h"
#include "host/signals.h"
#include "host/step.h"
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
        if (!link_slot(file_name, slot)) report_error("Could not link %s to slot %d\n", file_name, slot);
    }
}

// A 12K image is an Apple II Plus, a 16K one an Apple IIe.
void load_system_rom() {
    if (!read_value("System", "BIOS", config.bios))
        std::snprintf(config.bios, sizeof config.bios, "%s", "apple2p.rom");
    host.machine.iie = 0;
    host.machine.memory = host.memory;
    if (loadexact(config.bios, kRomIIPlus, host.rom, true) == 0) return;
    if (loadexact(config.bios, kRomIIe, host.rom, false) == 0) {
        host.machine.iie = 1;
        return;
    }
    report_error("No BIOS loaded\n");
}

void shut_down() {
    host.console.ttydeinit();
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
    std::fputs(kBanner, stdout);
    output_flush();

    bool console_given = read_value("System", "Console", config.console);
    bool cpu_given = read_value("System", "CPU", config.cpu);
    link_slot_cards();
    if (!console_given) {
        report_error("No console loaded\n");
        return -1;
    }
    if (!cpu_given) {
        report_error("No CPU loaded\n");
        return -1;
    }
    if (bind_console(config.console) != BindResult::Bound) return -1;
    if (bind_cpu(config.cpu) != BindResult::Bound) return -1;
    load_system_rom();
    print_banner_entry("CPU", host.cpu.data);
    print_banner_entry("Console", host.console.data);

    host.bus.expansion_rom_owner = 0;
    joyinit(&kPlatformJoystick);
    bus_prepare();
    step_prepare();
    host.cpu.cpuinit(host.bus.write, host.bus.read, hostloop);
    host.cpu.cpureset();
    host.cpu.cpusetrate(kCyclesPerStep);
    step_start(&kPlatformClock);
    *host.console.ttykey = kInitialKeyLatch;
    host.console.ttyinit(&host.machine);
    hostreset();

    host.cpu.cpurun();
    shut_down();
    return 0;
}
