// The card's exports: the bus, the host's steps and the services it is
// handed. Everything runs lazily: at each register access and each host step
// the timers and sound generators are brought up to the processor's present
// cycle, and what changed on the way (a timer's flag, the output level) is
// told to the host, stamped with the cycle it happened in.
#include "chorus_card.h"

#include <cstddef>

TESSARY_MODULE_INFO("SLOT", "Chorus Six-Voice Sound Card", "chorus", "0.01",
                    "Copyright (C) 2026 The Tessary developers");

const char *chorus_preload_name = "";
uint16_t chorus_preload_size = 0;
uint8_t *chorus_preload_ptr = nullptr;

namespace chorus {

Card card;

namespace {

constexpr uint8_t kUndrivenLines = 0xFF;
constexpr uint32_t kLongestReplay = 1u << 22;  // processor cycles, about four seconds

uint32_t now() { return card.cycles ? card.cycles() : card.machine.last_cycle; }

// The card answers in its slot's ROM page only; which slot that is, it
// learns from the first address it is called with.
void learn_slot(int slot) {
    if (card.machine.slot < 0) card.machine.slot = static_cast<int8_t>(slot);
}

bool slot_known() { return card.machine.slot >= 0; }

void announce(uint32_t cycle) {
    Machine &m = card.machine;
    int left = chip_output(m.chip[0], card.amplitude);
    int right = chip_output(m.chip[1], card.amplitude);
    if (left == m.left && right == m.right && !card.announce_levels) return;
    m.left = static_cast<int16_t>(left);
    m.right = static_cast<int16_t>(right);
    if (card.sound && slot_known()) {
        card.sound(m.slot, cycle, left, right);
        card.announce_levels = false;
    }
}

void update_irq() {
    Machine &m = card.machine;
    bool line = via_irq(m.via[0]) || via_irq(m.via[1]);
    if (line == m.irq_line || !card.irq || !slot_known()) return;
    card.irq(m.slot, line ? 1 : 0);
    m.irq_line = line;
}

void run_sound(uint32_t from, uint32_t cycles) {
    Machine &m = card.machine;
    uint32_t cycle = from;
    while (cycles >= m.tick_phase) {
        cycles -= m.tick_phase;
        cycle += m.tick_phase;
        m.tick_phase = kCyclesPerTick;
        for (SoundChip &chip : m.chip) chip_tick(chip, m.slow_tick);
        m.slow_tick = !m.slow_tick;
        announce(cycle);
    }
    m.tick_phase = static_cast<uint8_t>(m.tick_phase - cycles);
}

void catch_up(uint32_t cycle) {
    Machine &m = card.machine;
    uint32_t elapsed = cycle - m.last_cycle;
    if (static_cast<int32_t>(elapsed) < 0) {
        m.last_cycle = cycle;  // the clock went back (a restored processor): start from here
    } else if (elapsed > 0) {
        for (Via &via : m.via) via_advance(via, elapsed);
        // The host calls every 65 cycles; a gap of seconds means the clock
        // jumped (a restored processor), and its sound is not worth replaying.
        if (elapsed <= kLongestReplay) run_sound(m.last_cycle, elapsed);
        m.last_cycle = cycle;
    }
    if (card.announce_levels) announce(cycle);
    update_irq();
}

// $Cn00-$Cn0F is the first VIA, $Cn80-$Cn8F the second; -1 elsewhere.
int via_at(int address) {
    int offset = address & 0xFF;
    if (offset & 0x70) return -1;
    return offset >> 7;
}

bool is_port_register(int reg) {
    return reg == kOrb || reg == kOra || reg == kDdrb || reg == kDdra || reg == kOraNoHandshake;
}

void power_on() {
    Machine &m = card.machine;
    m = Machine{};
    for (Via &via : m.via) via_power_on(via);
    for (SoundChip &chip : m.chip) chip_reset(chip);
    for (int i = 0; i < kChips; ++i) drive_chip(i);
    m.tick_phase = kCyclesPerTick;
    m.slot = -1;
    card.announce_levels = false;
}

}  // namespace
}  // namespace chorus

using namespace chorus;

TESSARY_EXPORT int chorus_init(void) {
    power_on();
    load_settings();
    build_amplitudes(card.volume, card.amplitude);
    return TESSARY_OK;
}

TESSARY_EXPORT int chorus_hostservices(const TessaryHostServices *services) {
    card.cycles = nullptr;
    card.irq = nullptr;
    card.sound = nullptr;
    if (services == nullptr || services->version < 2 ||
        services->size < offsetof(TessaryHostServices, sound) + sizeof services->sound)
        return TESSARY_FAIL;
    card.cycles = services->cycles;
    card.irq = services->irq;
    card.sound = services->sound;
    if (card.cycles) card.machine.last_cycle = card.cycles();
    return TESSARY_OK;
}

TESSARY_EXPORT int chorus_deinit(void) {
    save_settings();
    return TESSARY_OK;
}

// The VIAs' RES pin is the bus's reset; the card also resets both sound
// chips, so a machine reset never leaves a note sounding.
TESSARY_EXPORT int chorus_reset(void) {
    catch_up(now());
    for (Via &via : card.machine.via) via_reset(via);
    for (SoundChip &chip : card.machine.chip) chip_reset(chip);
    for (int i = 0; i < kChips; ++i) drive_chip(i);
    announce(card.machine.last_cycle);
    update_irq();
    return TESSARY_OK;
}

TESSARY_EXPORT int chorus_loop(uint32_t cycles) {
    catch_up(cycles);
    return TESSARY_OK;
}

TESSARY_EXPORT int chorus_config(void) { return TESSARY_OK; }

TESSARY_EXPORT int chorus_read256(int address) {
    learn_slot((address >> 8) & 7);
    int index = via_at(address);
    if (index < 0) return kUndriven;
    catch_up(now());
    uint8_t value =
        via_read(card.machine.via[index], address & 0x0F, chip_data_bus(index), kUndrivenLines);
    update_irq();
    return value;
}

TESSARY_EXPORT int chorus_write256(int address, int value) {
    learn_slot((address >> 8) & 7);
    int index = via_at(address);
    if (index < 0) return TESSARY_OK;
    catch_up(now());
    int reg = address & 0x0F;
    via_write(card.machine.via[index], reg, static_cast<uint8_t>(value));
    if (is_port_register(reg)) {
        drive_chip(index);
        announce(card.machine.last_cycle);
    }
    update_irq();
    return TESSARY_OK;
}

// The card has no I/O registers and no expansion ROM.
TESSARY_EXPORT int chorus_read16(int address) {
    learn_slot(((address - 0xC080) >> 4) & 7);
    return kUndriven;
}

TESSARY_EXPORT int chorus_write16(int address, int) {
    learn_slot(((address - 0xC080) >> 4) & 7);
    return TESSARY_OK;
}

TESSARY_EXPORT int chorus_read2048(int) { return kUndriven; }
TESSARY_EXPORT int chorus_write2048(int, int) { return TESSARY_OK; }
TESSARY_EXPORT int chorus_override_rd(int) { return -1; }
TESSARY_EXPORT int chorus_override_wr(int, int) { return -1; }
TESSARY_EXPORT int chorus_overrideranges(TessaryRange *, int) { return 0; }

TESSARY_EXPORT int chorus_statesize(void) { return state_size(); }
TESSARY_EXPORT int chorus_statesave(uint8_t *buffer, int size) { return save_state(buffer, size); }

TESSARY_EXPORT int chorus_stateload(const uint8_t *buffer, int size) {
    if (load_state(buffer, size) != 0) return TESSARY_FAIL;
    // The sink and the IRQ line still show the run before the restore.
    card.announce_levels = true;
    if (card.irq && slot_known()) card.irq(card.machine.slot, card.machine.irq_line ? 1 : 0);
    return TESSARY_OK;
}
