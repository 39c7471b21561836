// 16K language card: RAM over $D000-$FFFF of the II Plus, switched by the
// sixteen addresses of the slot's I/O range and laid over the ROM through the
// host's override hooks.
#include "language_card.h"

#include <cstdint>

TESSARY_MODULE_INFO("SLOT", "16K Language Card", "lcard", "0.01",
                    "Copyright (C) 2026 The Tessary developers");

const char *lcard_preload_name = "";
uint16_t lcard_preload_size = 0;
uint8_t *lcard_preload_ptr = nullptr;

namespace {

constexpr int kBankSize = 0x1000;

struct LanguageCard {
    // 0-$0FFF bank 2 of $D000, $1000-$1FFF bank 1 of $D000, $2000-$3FFF $E000-$FFFF.
    uint8_t ram[0x4000];
    int read_enable;   // SWITCH_ON: $D000-$FFFF reads come from ram
    int write_enable;  // SWITCH_ON: $D000-$FFFF writes go to ram
    int bank2;         // SWITCH_ON: $D000-$DFFF is bank 2
};

// Zero when the library loads; init and reset touch only the switches, so the
// RAM survives a reset as it does on the real card.
LanguageCard card;

void switch_off_all() {
    card.read_enable = SWITCH_OFF;
    card.write_enable = SWITCH_OFF;
    card.bank2 = SWITCH_OFF;
}

// Bit 3 picks bank 1, bits 0-1: 0 read RAM, 1 write RAM, 2 neither, 3 both.
void apply_switch(int address) {
    int low = address & 0x03;
    card.bank2 = (address & 0x08) ? SWITCH_OFF : SWITCH_ON;
    card.read_enable = (low == 0 || low == 3) ? SWITCH_ON : SWITCH_OFF;
    card.write_enable = (low == 1 || low == 3) ? SWITCH_ON : SWITCH_OFF;
}

int ram_offset(int address) {
    if (address < 0xE000 && card.bank2) return address - 0xD000;
    return address - 0xD000 + kBankSize;
}

}  // namespace

TESSARY_EXPORT int lcard_init(void) {
    switch_off_all();
    return TESSARY_OK;
}

TESSARY_EXPORT int lcard_deinit(void) { return TESSARY_OK; }

TESSARY_EXPORT int lcard_reset(void) {
    switch_off_all();
    return TESSARY_OK;
}

TESSARY_EXPORT int lcard_loop(uint32_t) { return TESSARY_OK; }
TESSARY_EXPORT int lcard_config(void) { return TESSARY_OK; }

TESSARY_EXPORT int lcard_read16(int address) {
    apply_switch(address);
    return -1;
}

TESSARY_EXPORT int lcard_write16(int address, int) {
    apply_switch(address);
    return TESSARY_OK;
}

TESSARY_EXPORT int lcard_read256(int) { return -1; }
TESSARY_EXPORT int lcard_write256(int, int) { return TESSARY_OK; }
TESSARY_EXPORT int lcard_read2048(int) { return -1; }
TESSARY_EXPORT int lcard_write2048(int, int) { return TESSARY_OK; }

TESSARY_EXPORT int lcard_override_rd(int address) {
    address &= 0xFFFF;
    if (address < 0xD000) return -1;
    if (!card.read_enable) return -1;
    return card.ram[ram_offset(address)];
}

// The card lays its RAM over $D000-$FFFF and nothing else.
TESSARY_EXPORT int lcard_overrideranges(TessaryRange *ranges, int max) {
    if (max < 1) return 0;
    ranges[0] = {0xD000, 0xFFFF};
    return 1;
}

TESSARY_EXPORT int lcard_override_wr(int address, int value) {
    address &= 0xFFFF;
    if (address < 0xD000) return -1;
    if (!card.write_enable) return -1;
    card.ram[ram_offset(address)] = static_cast<uint8_t>(value);
    return TESSARY_OK;
}
