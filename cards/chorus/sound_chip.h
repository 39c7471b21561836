// One AY-3-8910 programmable sound generator: three square-wave tone
// channels, one noise source, one envelope generator, a mixer and a
// logarithmic amplitude control, clocked at the processor's clock.
#pragma once

#include <cstdint>

namespace chorus {

// Register numbers.
enum ChipRegister : int {
    kToneFineA = 0,
    kToneCoarseA = 1,
    kToneFineB = 2,
    kToneCoarseB = 3,
    kToneFineC = 4,
    kToneCoarseC = 5,
    kNoisePeriod = 6,
    kMixer = 7,
    kAmplitudeA = 8,
    kAmplitudeB = 9,
    kAmplitudeC = 10,
    kEnvelopeFine = 11,
    kEnvelopeCoarse = 12,
    kEnvelopeShape = 13,
    kIoPortA = 14,
    kIoPortB = 15,
};
inline constexpr int kChipRegisters = 16;
inline constexpr uint8_t kAmplitudeUsesEnvelope = 0x10;

// Processor cycles per tick of the tone counters: a tone of period P toggles
// every P ticks, so its frequency is clock / (16 * P), as on the real chip.
// Noise and envelope counters tick on every other tick (clock / 16).
inline constexpr int kCyclesPerTick = 8;

struct SoundChip {
    uint8_t regs[kChipRegisters];
    uint8_t address;  // latched register number; 16 or more deselects the chip
    uint16_t tone_count[3];
    uint8_t tone_out;  // bit n: channel n's square wave is high
    uint8_t noise_count;
    uint32_t noise_shift;  // 17-bit shift register, never 0
    uint16_t envelope_count;
    uint8_t envelope_step;    // 15 down to 0 within one ramp
    uint8_t envelope_invert;  // $0F on a rising ramp, 0 on a falling one
    bool envelope_holding;
};

// Power-on and the RESET pin: every register 0, generators restarted.
void chip_reset(SoundChip &chip);
// Register access through the data bus: the latched address decides which.
void chip_write(SoundChip &chip, uint8_t value);
uint8_t chip_read(const SoundChip &chip);
// One tone tick; `slow_tick` marks the ticks on which noise and envelope count.
void chip_tick(SoundChip &chip, bool slow_tick);
// The chip's output: the sum of its three channels' amplitudes, each taken
// from `amplitude` (16 levels, 0 silent).
int chip_output(const SoundChip &chip, const int16_t amplitude[16]);
// The envelope's level now, 0-15.
int chip_envelope_level(const SoundChip &chip);

// The amplitude table for `volume` percent: about 3 dB a step, level 15 of
// three channels together just fits an int16 at 100 %.
void build_amplitudes(int volume, int16_t amplitude[16]);

}  // namespace chorus
