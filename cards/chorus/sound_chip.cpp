// The sound chip's generators, register by register as the data sheet
// describes them.
#include "sound_chip.h"

#include <cstring>

namespace chorus {

namespace {

// Bits each register keeps; the rest read back as 0.
constexpr uint8_t kRegisterMask[kChipRegisters] = {
    0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF,
};

constexpr uint8_t kShapeContinue = 0x08;
constexpr uint8_t kShapeAttack = 0x04;
constexpr uint8_t kShapeAlternate = 0x02;
constexpr uint8_t kShapeHold = 0x01;

int tone_period(const SoundChip &chip, int channel) {
    int period = chip.regs[kToneFineA + 2 * channel] | (chip.regs[kToneCoarseA + 2 * channel] << 8);
    return period == 0 ? 1 : period;  // the chip plays period 0 as 1
}

int noise_period(const SoundChip &chip) {
    return chip.regs[kNoisePeriod] == 0 ? 1 : chip.regs[kNoisePeriod];
}

int envelope_period(const SoundChip &chip) {
    int period = chip.regs[kEnvelopeFine] | (chip.regs[kEnvelopeCoarse] << 8);
    return period == 0 ? 1 : period;
}

void restart_envelope(SoundChip &chip) {
    chip.envelope_count = 0;
    chip.envelope_step = 15;
    chip.envelope_invert = (chip.regs[kEnvelopeShape] & kShapeAttack) ? 0x0F : 0;
    chip.envelope_holding = false;
}

// One step of the envelope. At the end of a ramp the shape decides: the
// shapes without "continue" fall to 0 and stay; the others hold, turn round
// or start the same ramp again.
void step_envelope(SoundChip &chip) {
    if (chip.envelope_holding) return;
    if (chip.envelope_step > 0) {
        --chip.envelope_step;
        return;
    }
    uint8_t shape = chip.regs[kEnvelopeShape];
    bool hold = (shape & kShapeContinue) ? (shape & kShapeHold) : true;
    bool alternate = (shape & kShapeContinue) ? (shape & kShapeAlternate) : (shape & kShapeAttack);
    if (alternate) chip.envelope_invert ^= 0x0F;
    if (hold)
        chip.envelope_holding = true;
    else
        chip.envelope_step = 15;
}

// The noise source: a 17-bit shift register fed back from its bits 0 and 3.
void step_noise(SoundChip &chip) {
    uint32_t feedback = (chip.noise_shift ^ (chip.noise_shift >> 3)) & 1;
    chip.noise_shift = (chip.noise_shift >> 1) | (feedback << 16);
}

}  // namespace

void chip_reset(SoundChip &chip) {
    uint8_t address = chip.address;  // the address latch is not part of the reset
    std::memset(&chip, 0, sizeof chip);
    chip.address = address;
    chip.noise_shift = 1;
    restart_envelope(chip);
}

void chip_write(SoundChip &chip, uint8_t value) {
    if (chip.address >= kChipRegisters) return;
    chip.regs[chip.address] = value & kRegisterMask[chip.address];
    if (chip.address == kEnvelopeShape) restart_envelope(chip);
}

uint8_t chip_read(const SoundChip &chip) {
    if (chip.address >= kChipRegisters) return 0xFF;  // nothing drives the bus
    // The I/O ports have nothing connected: as inputs they read high.
    if (chip.address == kIoPortA && !(chip.regs[kMixer] & 0x40)) return 0xFF;
    if (chip.address == kIoPortB && !(chip.regs[kMixer] & 0x80)) return 0xFF;
    return chip.regs[chip.address];
}

void chip_tick(SoundChip &chip, bool slow_tick) {
    for (int channel = 0; channel < 3; ++channel) {
        if (++chip.tone_count[channel] >= tone_period(chip, channel)) {
            chip.tone_count[channel] = 0;
            chip.tone_out ^= static_cast<uint8_t>(1 << channel);
        }
    }
    if (!slow_tick) return;
    if (++chip.noise_count >= noise_period(chip)) {
        chip.noise_count = 0;
        step_noise(chip);
    }
    if (++chip.envelope_count >= envelope_period(chip)) {
        chip.envelope_count = 0;
        step_envelope(chip);
    }
}

int chip_envelope_level(const SoundChip &chip) {
    return (chip.envelope_step ^ chip.envelope_invert) & 0x0F;
}

// A channel sounds while every generator the mixer lets through is high
// (enable bits are active low); with both shut out it stays at its amplitude,
// which is how programs play samples by writing amplitudes.
int chip_output(const SoundChip &chip, const int16_t amplitude[16]) {
    uint8_t mixer = chip.regs[kMixer];
    bool noise_high = chip.noise_shift & 1;
    int sum = 0;
    for (int channel = 0; channel < 3; ++channel) {
        bool tone_passes = ((chip.tone_out >> channel) & 1) || ((mixer >> channel) & 1);
        bool noise_passes = noise_high || ((mixer >> (channel + 3)) & 1);
        if (!tone_passes || !noise_passes) continue;
        uint8_t control = chip.regs[kAmplitudeA + channel];
        int level =
            (control & kAmplitudeUsesEnvelope) ? chip_envelope_level(chip) : (control & 0x0F);
        sum += amplitude[level];
    }
    return sum;
}

void build_amplitudes(int volume, int16_t amplitude[16]) {
    // Each step down is 1/sqrt(2) of the one above: 3 dB.
    constexpr double kStep = 0.70710678118654752;
    constexpr double kTop = 32767 / 3;
    double level = kTop * volume / 100.0;
    amplitude[0] = 0;
    for (int step = 15; step >= 1; --step) {
        amplitude[step] = static_cast<int16_t>(level + 0.5);
        level *= kStep;
    }
}

}  // namespace chorus
