// Firmware card settings in the "bedrock" section of the configuration file.
#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "firmware_card.h"
#include "platform/profile.h"

namespace bedrock {

namespace {
constexpr const char *kSection = "bedrock";
// Indexed by MonitorRom value both on load and on save, so the order must stay Auto, On, Off.
constexpr const char *kMonitorWords[] = {"Auto", "On", "Off"};
}  // namespace

// Defaults come first, so without a configuration path the card still has a full set.
void load_settings() {
    card.disengage_on_reset = true;
    card.monitor_rom = kMonitorAuto;
    std::strcpy(card.rom_filename, "intbasic.rom");
    char path[1024];
    if (!profile_config_path(path, sizeof path)) return;
    char value[256];
    profile_get_string(kSection, "DisengageOnReset", "On", value, sizeof value, path);
    // Anything but "On", case ignored, turns the switch off, a misspelling included.
    card.disengage_on_reset = strcasecmp(value, "On") == 0;
    profile_get_string(kSection, "MonitorRom", "Auto", value, sizeof value, path);
    // An unknown word matches none of the three and Auto from above stays.
    for (int i = 0; i < 3; ++i)
        if (strcasecmp(value, kMonitorWords[i]) == 0) card.monitor_rom = i;
    // Read straight into rom_filename with its own size, so a longer name is cut to fit.
    profile_get_string(kSection, "RomFilename", "intbasic.rom", card.rom_filename,
                       sizeof card.rom_filename, path);
}

void save_settings() {
    char path[1024];
    // The || chain stops at the first failed step, and the message reports errno as that step left
    // it.
    if (!profile_config_path(path, sizeof path) ||
        !profile_write_string(kSection, "DisengageOnReset", card.disengage_on_reset ? "On" : "Off",
                              path) ||
        !profile_write_string(kSection, "MonitorRom", kMonitorWords[card.monitor_rom], path) ||
        !profile_write_string(kSection, "RomFilename", card.rom_filename, path)) {
        std::fprintf(stderr, "bedrock: could not save settings to %s: %s\n", kConfigFileName,
                     std::strerror(errno));
    }
}

}  // namespace bedrock
