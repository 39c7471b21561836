// Firmware card: a 12K ROM laid over $D000-$FFFF through the override hook,
// switched in by an even and out by an odd offset of the slot's I/O range.
#include "firmware_card.h"

#include <cerrno>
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

int firmware_init(void) {
    load_settings();
    std::size_t bytes = 0;
    if (!load_rom(card.rom_filename, &bytes)) {
        std::fprintf(stderr, "%s: %s\n", card.rom_filename, std::strerror(errno));
        return TESSARY_FAIL;
    }
    // Any size is taken; say so, since the missing part of the ROM is zero.
    if (bytes != kRomSize) {
        std::fprintf(stderr, "bedrock: %s: %s than %zu bytes; using the first %zu\n",
                     card.rom_filename, bytes < kRomSize ? "shorter" : "longer", kRomSize,
                     bytes);
    }
    std::printf("bedrock: Initialized with firmware file '%s'\n", card.rom_filename);
    card.engaged = false;
    return TESSARY_OK;
}

int firmware_deinit(void) {
    save_settings();
    return TESSARY_OK;
}

int firmware_reset(void) {
    if (card.disengage_on_reset) card.engaged = false;
    return TESSARY_OK;
}

int firmware_loop(uint32_t) { return TESSARY_OK; }

// Every one of the sixteen offsets switches, by its lowest bit.
int firmware_write16(int address, int) {
    card.engaged = (address & 1) == 0;
    return TESSARY_OK;
}

int firmware_read16(int) { return -1; }
int firmware_read256(int) { return -1; }
int firmware_write256(int, int) { return TESSARY_OK; }
int firmware_read2048(int) { return -1; }
int firmware_write2048(int, int) { return TESSARY_OK; }

int firmware_override_rd(int address) {
    address &= 0xFFFF;
    if (address < 0xD000) return -1;
    if (address >= 0xF800) {
        if (card.monitor_rom == kMonitorOn) return card.rom[address - 0xD000];
        if (card.monitor_rom == kMonitorOff) return -1;
    }
    if (!card.engaged) return -1;
    return card.rom[address - 0xD000];
}

int firmware_override_wr(int, int) { return -1; }
