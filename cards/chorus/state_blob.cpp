// The card's save state: a tag, a version and the machine's side of the card,
// field by field in little-endian order. One function names the fields for
// counting, saving and loading alike, so the three cannot drift apart.
#include <cstring>
#include <type_traits>

#include "cards/common/state_fields.h"

#include "chorus_card.h"

namespace chorus {

namespace {

constexpr char kTag[4] = {'C', 'H', 'O', 'R'};
constexpr uint16_t kVersion = 1;
constexpr int kHeaderSize = card_state::kStateHeaderSize;

using Counter = card_state::StateCounter<uint8_t>;
using Writer = card_state::StateWriter<uint8_t>;
using Reader = card_state::StateReader<uint8_t>;

template <class Io>
void fields(Io &io, Via &via) {
    io(via.orb), io(via.ora), io(via.ddrb), io(via.ddra);
    io(via.shift), io(via.acr), io(via.pcr), io(via.ifr), io(via.ier);
    io(via.t1_latch), io(via.t1_counter), io(via.t1_armed);
    io(via.t2_latch_low), io(via.t2_counter), io(via.t2_armed);
}

template <class Io>
void fields(Io &io, SoundChip &chip) {
    for (uint8_t &reg : chip.regs) io(reg);
    io(chip.address);
    for (uint16_t &count : chip.tone_count) io(count);
    io(chip.tone_out), io(chip.noise_count), io(chip.noise_shift);
    io(chip.envelope_count), io(chip.envelope_step), io(chip.envelope_invert);
    io(chip.envelope_holding);
}

template <class Io>
void fields(Io &io, Machine &m) {
    for (Via &via : m.via) fields(io, via);
    for (SoundChip &chip : m.chip) fields(io, chip);
    io(m.last_cycle), io(m.tick_phase), io(m.slow_tick), io(m.slot), io(m.irq_line);
    io(m.left), io(m.right);
}

// Values the card could never have reached would break its invariants
// (a register index past the table, a shift register stuck at 0).
bool plausible(const Machine &m) {
    for (const Via &via : m.via) {
        if (via.t1_counter < -1 || via.t1_counter > 0xFFFF) return false;
        if ((via.ifr | via.ier) & 0x80) return false;
    }
    for (const SoundChip &chip : m.chip) {
        if (chip.noise_shift == 0 || chip.noise_shift >= (1u << 17)) return false;
        if (chip.envelope_step > 15 || (chip.envelope_invert != 0 && chip.envelope_invert != 0x0F))
            return false;
        if (chip.tone_out > 7) return false;
    }
    return m.tick_phase >= 1 && m.tick_phase <= kCyclesPerTick && m.slot >= -1 && m.slot <= 7;
}

}  // namespace

int state_size() {
    Counter counter;
    Machine scratch{};
    fields(counter, scratch);
    return kHeaderSize + counter.size;
}

int save_state(uint8_t *buffer, int size) {
    if (buffer == nullptr || size != state_size()) return TESSARY_FAIL;
    card_state::write_state_header(buffer, kTag, kVersion);
    Machine copy = card.machine;
    Writer writer{buffer + kHeaderSize};
    fields(writer, copy);
    return TESSARY_OK;
}

int load_state(const uint8_t *buffer, int size) {
    if (!card_state::state_header_matches(buffer, size, kTag, kVersion) || size != state_size())
        return TESSARY_FAIL;
    Machine loaded{};
    Reader reader{buffer + kHeaderSize, buffer + size};
    fields(reader, loaded);
    if (!reader.valid || !plausible(loaded)) return TESSARY_FAIL;
    card.machine = loaded;
    return TESSARY_OK;
}

}  // namespace chorus
