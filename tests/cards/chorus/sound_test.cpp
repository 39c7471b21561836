// The sound chips measured from what the card hands the sound sink: tones,
// noise, envelopes, the mixer, and the two chips on their two sides.
#include <algorithm>
#include <set>

#include "chorus_fixture.h"

namespace chorus_test {
namespace {

enum ChipReg {
    kMixer = 7,
    kAmplitudeA = 8,
    kNoise = 6,
    kEnvelopeFine = 11,
    kEnvelopeCoarse = 12,
    kShape = 13
};
constexpr int kAllOff = 0x3F;  // mixer: every tone and noise shut out

class SoundTest : public ChorusTest {
protected:
    void tone(int chip, int channel, int period) {
        chip_write(chip, 2 * channel, period & 0xFF);
        chip_write(chip, 2 * channel + 1, period >> 8);
    }
    // The level of one chip with all three channels held at amplitude 15.
    int full_level(int chip) {
        chip_write(chip, kMixer, kAllOff);
        for (int channel = 0; channel < 3; ++channel) chip_write(chip, kAmplitudeA + channel, 15);
        run(kStep);
        return level_at(chip, host.clock);
    }
};

TEST_F(SoundTest, ToneOnEachVoiceHasTheChipsFrequency) {
    struct Case {
        int chip, channel, period, plays_as;
    };
    const Case cases[] = {
        {0, 0, 0x0FE, 0x0FE}, {0, 1, 0x1C3, 0x1C3}, {0, 2, 0x050, 0x050}, {1, 0, 0xFFF, 0xFFF},
        {1, 1, 0x001, 0x001}, {1, 2, 0x2A0, 0x2A0}, {0, 1, 0x000, 0x001},  // period 0 plays as 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("chip " + std::to_string(c.chip) + " channel " + std::to_string(c.channel) +
                     " period " + std::to_string(c.period));
        start("");
        tone(c.chip, c.channel, c.period);
        chip_write(c.chip, kAmplitudeA + c.channel, 15);
        chip_write(c.chip, kMixer, kAllOff & ~(1 << c.channel));
        uint32_t from = host.clock;
        run(static_cast<uint32_t>(kClockHz * 0.6));
        std::vector<uint32_t> edges = rising_edges(c.chip, from, host.clock);
        ASSERT_GE(edges.size(), 8u);
        double cycles_per_wave = double(edges.back() - edges.front()) / double(edges.size() - 1);
        double expected_hz = kClockHz / (16.0 * c.plays_as);
        EXPECT_NEAR(kClockHz / cycles_per_wave, expected_hz, expected_hz * 0.005);
        // A square wave: as long high as low.
        std::vector<uint32_t> all = changes(c.chip, from, host.clock);
        EXPECT_EQ(all[2] - all[1], all[1] - all[0]);
        EXPECT_EQ(changes(1 - c.chip, from, host.clock).size(), 0u) << "the other side stays quiet";
        for (const SoundEvent &event : host.sound) ASSERT_EQ(event.source, kSlot);
    }
}

// Three channels at full amplitude are the loudest a chip gets: it fills
// the int16 range without going past it, on its own side only.
TEST_F(SoundTest, FullChipFillsInt16WithoutClipping) {
    for (int chip = 0; chip < 2; ++chip) {
        SCOPED_TRACE(chip);
        start("");
        int level = full_level(chip);
        EXPECT_LE(level, 32767);
        EXPECT_GE(level, 32000);
        EXPECT_EQ(level_at(1 - chip, host.clock), 0);
    }
}

// Each amplitude step is about 3 dB below the one above; 0 is silent.
TEST_F(SoundTest, AmplitudeStepsAreLogarithmic) {
    chip_write(0, kMixer, kAllOff);
    std::vector<int> levels;
    for (int amplitude = 15; amplitude >= 0; --amplitude) {
        chip_write(0, kAmplitudeA, amplitude);
        run(kStep);
        levels.push_back(level_at(0, host.clock));
    }
    EXPECT_EQ(levels.back(), 0);
    for (size_t i = 0; i + 2 < levels.size(); ++i) {
        double ratio = double(levels[i + 1]) / levels[i];
        EXPECT_NEAR(ratio, 0.708, 0.02) << "step " << 15 - i;
    }
}

TEST_F(SoundTest, NoiseIsPresentAndIrregular) {
    const int period = 5;
    chip_write(0, kNoise, period);
    chip_write(0, kAmplitudeA, 15);
    chip_write(0, kMixer, kAllOff & ~0x08);  // noise on channel A only
    uint32_t from = host.clock;
    const uint32_t span = 400000;
    run(span);
    std::vector<uint32_t> found = changes(0, from, host.clock);
    // The shift register moves every 16 * period cycles; its output changes
    // on about half of those moves, at irregular distances.
    double moves = double(span) / (16 * period);
    EXPECT_GT(found.size(), moves * 0.4);
    EXPECT_LT(found.size(), moves * 0.6);
    std::set<uint32_t> distances;
    for (size_t i = 1; i < found.size(); ++i) {
        uint32_t distance = found[i] - found[i - 1];
        EXPECT_EQ(distance % (16 * period), 0u);
        distances.insert(distance);
    }
    EXPECT_GE(distances.size(), 5u);
    uint32_t high = 0;
    for (size_t i = 0; i + 1 < found.size(); ++i)
        if (level_at(0, found[i]) > 0) high += found[i + 1] - found[i];
    double high_share = double(high) / double(found.back() - found.front());
    EXPECT_GT(high_share, 0.4);
    EXPECT_LT(high_share, 0.6);
}

// The 17-bit shift register runs through all 131071 states before it repeats:
// a shorter sequence would sound as a tone.
TEST_F(SoundTest, NoiseRepeatsOnlyAfterTheFullSequence) {
    chip_write(0, kNoise, 1);
    chip_write(0, kAmplitudeA, 15);
    chip_write(0, kMixer, kAllOff & ~0x08);
    uint32_t from = host.clock;
    const uint32_t full = 131071;
    run(16 * (full + 1200));
    auto pattern = [&](uint32_t start) {
        std::string bits;
        for (int i = 0; i < 1000; ++i) bits += level_at(0, start + 16 * i) ? '1' : '0';
        return bits;
    };
    std::string first = pattern(from);
    EXPECT_EQ(pattern(from + 16 * full), first);
    EXPECT_NE(pattern(from + 16 * (full / 2)), first);
    EXPECT_NE(pattern(from + 16 * 32767), first);
}

// Each shape, read off channel A with the mixer shut (so the channel plays
// its amplitude, here the envelope's): per ramp of 16 steps, d falls from
// the top to 0, u rises from 0 to the top, 0 and 1 hold bottom and top.
TEST_F(SoundTest, EnvelopeShapesRiseFallAndHold) {
    const char *shapes[16] = {"d00", "d00", "d00", "d00", "u00", "u00", "u00", "u00",
                              "ddd", "d00", "dud", "d11", "uuu", "u11", "udu", "u00"};
    const int period = 4;  // each step lasts 16 * 4 cycles
    const uint32_t step = 16 * period;
    for (int shape = 0; shape < 16; ++shape) {
        SCOPED_TRACE("shape " + std::to_string(shape));
        start("");
        chip_write(0, kMixer, kAllOff);
        chip_write(0, kAmplitudeA, 15);
        run(kStep);
        int top = level_at(0, host.clock);
        chip_write(0, kAmplitudeA, 0x10);
        chip_write(0, kEnvelopeFine, period);
        chip_write(0, kEnvelopeCoarse, 0);
        uint32_t from = host.clock;
        chip_write(0, kShape, shape);
        run(3 * 16 * step + step);
        for (int ramp = 0; ramp < 3; ++ramp) {
            std::vector<int> levels;
            for (int i = 0; i < 16; ++i)
                levels.push_back(level_at(0, from + (16 * ramp + i) * step + step / 2));
            char kind = shapes[shape][ramp];
            SCOPED_TRACE(std::string("ramp ") + std::to_string(ramp) + " " + kind);
            if (kind == '0' || kind == '1') {
                for (int level : levels) EXPECT_EQ(level, kind == '1' ? top : 0);
                continue;
            }
            if (kind == 'u') std::reverse(levels.begin(), levels.end());
            EXPECT_EQ(levels.front(), top);
            EXPECT_EQ(levels.back(), 0);
            for (int i = 1; i < 16; ++i) EXPECT_LT(levels[i], levels[i - 1]);
        }
    }
}

// With its generators shut out or its amplitude at 0, a channel sends no
// changes at all: the sink hears silence (a steady level).
TEST_F(SoundTest, MixerOffOrAmplitudeZeroIsSilent) {
    struct Case {
        const char *what;
        int mixer, amplitude;
    };
    const Case cases[] = {
        {"tone and noise shut out", kAllOff, 15},
        {"tone on, amplitude 0", kAllOff & ~0x01, 0},
        {"tone and noise on, amplitude 0", 0x00, 0},
        {"envelope amplitude, mixer shut", kAllOff, 0x10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start("");
        tone(0, 0, 0x40);
        chip_write(0, kNoise, 3);
        chip_write(0, kEnvelopeFine, 1);
        chip_write(0, kShape, 0x0B);  // falls once, then holds at the top
        chip_write(0, kAmplitudeA, 15);
        chip_write(0, kMixer, 0x00);
        run(20000);
        ASSERT_FALSE(changes(0, host.clock - 10000, host.clock).empty());
        chip_write(0, kMixer, c.mixer);
        chip_write(0, kAmplitudeA, c.amplitude);
        run(kStep * 10);
        uint32_t from = host.clock;
        run(50000);
        EXPECT_TRUE(changes(0, from, host.clock).empty());
        if (c.amplitude == 0) {
            EXPECT_EQ(level_at(0, host.clock), 0);
        }
    }
}

// Register writes are heard from the cycle of the access.
TEST_F(SoundTest, AmplitudeWriteIsStampedWithItsCycle) {
    chip_write(1, kMixer, kAllOff);
    run(1000);
    host.clock += 17;
    uint32_t written = host.clock;  // chip_write makes its six accesses at this cycle
    chip_write(1, kAmplitudeA, 9);
    ASSERT_FALSE(host.sound.empty());
    EXPECT_EQ(host.sound.back().cycle, written);
    EXPECT_GT(host.sound.back().right, 0);
}

}  // namespace
}  // namespace chorus_test
