// Firmware card: a 12K ROM laid over $D000-$FFFF through the override hook,
// switched in by an even and out by an odd offset of the slot's I/O range.
#include "firmware_card.h"

#include <cstdio>
#include <cstring>

using namespace bedrock;

TESSARY_MODULE_INFO("SLOT", "Integer Basic Firmware Card", "firmware", "0.02",
                    "Copyright (C) 2026 The Tessary developers");

const char *firmware_preload_name = nullptr;
uint16_t firmware_preload_size = 0;
uint8_t *firmware_preload_ptr = nullptr;

namespace bedrock {
FirmwareCard card;
}

TESSARY_EXPORT int firmware_init(void) {
    load_settings();
    long size = 0;
    const char *why = "";
    if (!load_rom(card.rom_filename, &size, &why)) {
        std::fprintf(stderr, "%s: %s\n", card.rom_filename, why);
        return TESSARY_FAIL;
    }
    // Any size is taken, but never without a word: a short ROM leaves zeros
    // at the top, where the reset vector is; a long one loses its end.
    if (size != static_cast<long>(kRomSize)) {
        std::fprintf(stderr,
                     size < static_cast<long>(kRomSize)
                         ? "bedrock: %s: %ld bytes, not %zu; the rest of the ROM stays zero\n"
                         : "bedrock: %s: %ld bytes, not %zu; only the first %zu are used\n",
                     card.rom_filename, size, kRomSize, kRomSize);
    }
    std::printf("bedrock: Initialized with firmware file '%s'\n", card.rom_filename);
    card.engaged = false;
    return TESSARY_OK;
}

TESSARY_EXPORT int firmware_deinit(void) {
    save_settings();
    return TESSARY_OK;
}

TESSARY_EXPORT int firmware_reset(void) {
    if (card.disengage_on_reset) card.engaged = false;
    return TESSARY_OK;
}

TESSARY_EXPORT int firmware_loop(uint32_t) { return TESSARY_OK; }

// Every one of the sixteen offsets switches, by its lowest bit.
TESSARY_EXPORT int firmware_write16(int address, int) {
    card.engaged = (address & 1) == 0;
    return TESSARY_OK;
}

TESSARY_EXPORT int firmware_read16(int) { return -1; }
TESSARY_EXPORT int firmware_read256(int) { return -1; }
TESSARY_EXPORT int firmware_write256(int, int) { return TESSARY_OK; }
TESSARY_EXPORT int firmware_read2048(int) { return -1; }
TESSARY_EXPORT int firmware_write2048(int, int) { return TESSARY_OK; }

TESSARY_EXPORT int firmware_override_rd(int address) {
    address &= 0xFFFF;
    if (address < 0xD000) return -1;
    if (address >= 0xF800) {
        if (card.monitor_rom == kMonitorOn) return card.rom[address - 0xD000];
        if (card.monitor_rom == kMonitorOff) return -1;
    }
    if (!card.engaged) return -1;
    return card.rom[address - 0xD000];
}

TESSARY_EXPORT int firmware_override_wr(int, int) { return -1; }

// Its ROM covers $D000-$FFFF; nothing else is ever claimed.
TESSARY_EXPORT int firmware_overrideranges(TessaryRange *ranges, int max) {
    if (max < 1) return 0;
    ranges[0] = {0xD000, 0xFFFF};
    return 1;
}
