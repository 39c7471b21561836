// The six-voice music card: its exports, as the host binds them, and its
// state. Two 6522 VIAs answer in the slot's ROM page, the first at
// $Cn00-$Cn0F, the second at $Cn80-$Cn8F; each drives one AY-3-8910 sound
// chip through its ports (port A the chip's data bus, port B its control
// lines). The first chip plays on the left, the second on the right.
#pragma once

#include <cstdint>

#include "sound_chip.h"
#include "tessary/plugin.h"
#include "via.h"

// Declared from the interface's function types: a definition with another
// signature does not compile.
TESSARY_SLOT_EXPORTS(chorus);
TESSARY_SLOT_EXPORT(chorus, hostservices);
TESSARY_SLOT_EXPORT(chorus, overrideranges);
TESSARY_SLOT_EXPORT(chorus, statesize);
TESSARY_SLOT_EXPORT(chorus, statesave);
TESSARY_SLOT_EXPORT(chorus, stateload);

namespace chorus {

inline constexpr int kChips = 2;
// What the card gives where nothing of it answers: no chip drives the data
// bus there, and we read that as all ones.
inline constexpr int kUndriven = 0xFF;

// Everything a save state holds: the machine's side of the card.
struct Machine {
    Via via[kChips];
    SoundChip chip[kChips];
    uint32_t last_cycle;  // the processor cycle everything above was brought up to
    uint8_t tick_phase;   // cycles left until the next tone tick, 1-8
    bool slow_tick;       // the next tone tick also steps noise and envelope
    int8_t slot;          // learned from the first access; -1 not yet
    bool irq_line;        // what the host was last told
    int16_t left, right;  // what the sound sink was last told
};

struct Card {
    Machine machine;
    int volume;  // percent, from the settings
    int16_t amplitude[16];
    bool announce_levels;  // after a restore: tell the sink the levels at the next update
    // The host's services, each null when the host does not offer it.
    uint32_t (*cycles)(void);
    void (*irq)(int source, int level);
    void (*sound)(int source, uint32_t cycle, int left, int right);
};

extern Card card;

// chip_bus.cpp: port B's lines BC1 (bit 0), BDIR (bit 1) and RESET (bit 2,
// active low) pick what the chip does with port A, the data bus.
void drive_chip(int index);
uint8_t chip_data_bus(int index);  // what the chip drives on port A (all ones when it doesn't)

// state_blob.cpp
int state_size();
int save_state(uint8_t *buffer, int size);
int load_state(const uint8_t *buffer, int size);

// settings.cpp: the "chorus" section of the configuration file.
void load_settings();
void save_settings();

}  // namespace chorus
