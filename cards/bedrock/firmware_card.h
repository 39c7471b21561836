// The firmware card's exports, as the host binds them, and its state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessary/plugin.h"

// Declared from the interface's function types: a definition with another
// signature does not compile.
TESSARY_SLOT_EXPORTS(firmware);
TESSARY_SLOT_EXPORT(firmware, overrideranges);

namespace bedrock {

inline constexpr std::size_t kRomSize = 12288;  // $D000-$FFFF
inline constexpr int kNameMax = 259;            // characters of the ROM file name

// Where $F800-$FFFF comes from: following the switch, always the card, never.
enum MonitorRom { kMonitorAuto = 0, kMonitorOn = 1, kMonitorOff = 2 };

struct FirmwareCard {
    uint8_t rom[kRomSize];  // byte i answers $D000 + i
    bool engaged;
    bool disengage_on_reset;
    int monitor_rom;  // MonitorRom
    char rom_filename[kNameMax + 1];
};

extern FirmwareCard card;

// rom_file.cpp. Reads up to 12288 bytes of a regular file into the card's
// ROM and gives the file's size; bytes the file does not supply keep what
// they held. False, with the reason in `*why`, when the file cannot be
// opened or is not a regular file (a directory, a FIFO, a device).
bool load_rom(const char *name, long *file_size, const char **why);
// The size of a regular file, or -1 with the reason in `*why`.
long rom_file_size(const char *name, const char **why);

// settings.cpp: the "bedrock" section of the configuration file.
void load_settings();
void save_settings();

}  // namespace bedrock
