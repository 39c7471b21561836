// prism's sound, recorded with TESSARY_AUDIO_WAV on SDL 2's dummy audio
// driver: the speaker's pitch from the toggle cycles and the clock rate,
// silence once a speaker is left alone, the sound sink's tones mixed in.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "prism_fixture.h"

namespace {

// The WAV's sample rate and its 16-bit samples, split into the left and right channels of each
// frame.
struct Recording {
    int rate = 0;
    std::vector<int16_t> left, right;
};

// Reads the four bytes from `at` as a little-endian value, so the bytes 0x10 0x02 0x00 0x00 give
// 0x0210, which is 528. The caller must have at least `at + 4` bytes.
uint32_t le32(const std::vector<char> &b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

class PrismSound : public PrismTest {
protected:
    // Each test gets its own directory from mkdtemp, which writes the real name over the XXXXXX in
    // place. TESSARY_AUDIO_WAV is then pointed at a file in that directory.
    void SetUp() override {
        PrismTest::SetUp();
        char dir_template[] = "/tmp/prism_sound_XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir = dir_template;
        wav = dir + "/sound.wav";
        setenv("TESSARY_AUDIO_WAV", wav.c_str(), 1);
    }
    // The file is removed before rmdir because rmdir only removes an empty directory.
    void TearDown() override {
        PrismTest::TearDown();
        unsetenv("TESSARY_AUDIO_WAV");
        std::remove(wav.c_str());
        rmdir(dir.c_str());
    }

    // Runs the machine for `cycles`, calling ttyloop every 65 cycles and
    // toggling the speaker (a read of $C030) every `period` cycles (0: never)
    // and handing the sink a square wave of `sink_period` (0: none).
    void run(uint32_t cycles, uint32_t period, uint32_t sink_period = 0) {
        // The three streams are kept as absolute cycle deadlines. Each pass jumps host.cycle to
        // the earliest one, so toggles and sink events land on their exact cycles rather than on
        // the 65-cycle steps. A stream given 0 has its deadline at `end`, so it never fires.
        FakeHost &host = fake_host();
        const uint32_t end = host.cycle + cycles;
        uint32_t next_step = host.cycle + 65;
        uint32_t next_toggle = period ? host.cycle + period : end;
        uint32_t next_sink = sink_period ? host.cycle + sink_period : end;
        int16_t sink_level = 8000;
        while (true) {
            // Deadlines that coincide are all handled in the same pass, in a fixed order: sink,
            // then toggle, then ttyloop. A ttyloop on the same cycle therefore already sees both.
            const uint32_t next = std::min({next_step, next_toggle, next_sink});
            // Nothing at or past `end` runs in this call. Setting host.cycle to `end` afterwards
            // lets a following run carry on from there.
            if (next >= end) break;
            host.cycle = next;
            if (next == next_sink) {
                host.sound_events.push_back({next, 4, 0, sink_level, sink_level});
                // The sink's level alternates between +8000 and -8000 each sink_period, so one
                // period of its tone spans two sink periods.
                sink_level = int16_t(-sink_level);
                next_sink += sink_period;
            }
            if (next == next_toggle) {
                in(0x30);
                next_toggle += period;
            }
            if (next == next_step) {
                mod().ttyloop();
                next_step += 65;
            }
        }
        host.cycle = end;
    }

    // Assumes the 44-byte canonical header: the rate at offset 24, the data size at 40, then
    // interleaved little-endian 16-bit stereo frames of four bytes each. A trailing partial frame
    // is dropped.
    Recording recording() {
        std::ifstream f(wav, std::ios::binary);
        std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        Recording r;
        EXPECT_GE(b.size(), 44u);
        if (b.size() < 44) return r;
        EXPECT_EQ(std::string(b.data(), 4), "RIFF");
        EXPECT_EQ(le32(b, 40), b.size() - 44) << "the data size is filled in at the end";
        r.rate = int(le32(b, 24));
        for (size_t i = 44; i + 4 <= b.size(); i += 4) {
            // The two bytes are joined as unsigned and then reinterpreted as signed, so 0xFF 0xFF
            // becomes -1.
            r.left.push_back(int16_t(uint16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8)));
            r.right.push_back(int16_t(uint16_t(uint8_t(b[i + 2]) | uint8_t(b[i + 3]) << 8)));
        }
        return r;
    }

    // The frequency of a tone from its rising zero crossings in [from, to).
    static double frequency(const std::vector<int16_t> &s, int rate, size_t from, size_t to) {
        double first = -1, last = -1;
        int crossings = 0;
        for (size_t i = from + 1; i < to && i < s.size(); ++i)
            if (s[i - 1] < 0 && s[i] >= 0) {
                // Linear interpolation places the crossing between samples: -100 followed by 300
                // gives t = (i - 1) + 100/400. n crossings span n - 1 periods, hence (n - 1) *
                // rate / (last - first). Fewer than two crossings give 0.
                const double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
                if (first < 0) first = t;
                last = t;
                ++crossings;
            }
        return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0;
    }

    // The strength of one frequency (Goertzel), relative to the signal.
    static double strength(const std::vector<int16_t> &s, int rate, double hz, size_t from,
                           size_t to) {
        const double w = 2 * M_PI * hz / rate;
        double a = 0, b = 0, energy = 0;
        for (size_t i = from; i < to; ++i) {
            const double v = s[i] + 2 * std::cos(w) * a - b;
            b = a;
            a = v;
            energy += double(s[i]) * s[i];
        }
        // Squared magnitude of the DFT bin at hz. A pure sine of amplitude A over N samples gives
        // A²N²/4 here, and its energy times N/2 is also A²N²/4, so a pure tone scores about 1.
        const double power = a * a + b * b - 2 * std::cos(w) * a * b;
        return power / (energy * double(to - from) / 2);
    }

    std::string dir, wav;
};

struct ToneCase {
    const char *description;
    uint32_t cycles_per_second;
    uint32_t period;  // cycles between toggles
};

// The expected pitch is clock / (2 * period): 1020484/1020 ≈ 1000.47 Hz, /8000 ≈ 127.6 Hz and /180
// ≈ 5669.4 Hz. With the doubled clock, 2040968/1020 ≈ 2000.9 Hz.
const ToneCase tone_cases[] = {
    {"1 kHz at the normal clock", 1020484, 510},
    {"a low tone", 1020484, 4000},
    {"a high tone", 1020484, 90},
    {"the double clock doubles the pitch", 2040968, 510},
};

class PrismTone : public PrismSound, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(PrismTone, SpeakerToggledEveryNCyclesSoundsAtClockOver2N) {
    const ToneCase &c = GetParam();
    fake_services().cycles_per_second = c.cycles_per_second;
    start(true);
    run(2 * c.cycles_per_second, c.period);  // two seconds of machine time
    stop();
    const Recording r = recording();
    ASSERT_GT(r.rate, 0);
    // Allows about a thirtieth of a second of drift over two seconds.
    EXPECT_NEAR(double(r.left.size()), 2.0 * r.rate, r.rate / 30.0) << "timed by machine time";
    const double want = double(c.cycles_per_second) / (2.0 * c.period);
    // Measures from the quarter point on, past the first half second, to within 0.5%.
    const double got = frequency(r.left, r.rate, r.left.size() / 4, r.left.size());
    EXPECT_NEAR(got, want, want * 0.005);
    EXPECT_EQ(r.left, r.right) << "the speaker is in both channels";
}

INSTANTIATE_TEST_SUITE_P(Tones, PrismTone, ::testing::ValuesIn(tone_cases),
                         [](const auto &info) { return case_name(info.param.description); });

TEST_F(PrismSound, SpeakerLeftAloneFallsSilent) {
    start(true);
    run(1020484 / 2, 510);  // half a second of tone, then the speaker stays put
    run(1020484 * 3 / 2, 0);
    stop();
    const Recording r = recording();
    // More than a second of samples keeps the first and last half seconds apart. The end must be
    // exactly 0, not held at the speaker's last level.
    ASSERT_GT(r.left.size(), size_t(r.rate));
    int loudest_during_tone = 0;
    for (size_t i = 0; i < size_t(r.rate / 2); ++i)
        loudest_during_tone = std::max(loudest_during_tone, std::abs(int(r.left[i])));
    EXPECT_GT(loudest_during_tone, 1000);
    for (size_t i = r.left.size() - size_t(r.rate / 2); i < r.left.size(); ++i)
        ASSERT_EQ(r.left[i], 0) << "sample " << i << ": DC left in the output";
}

TEST_F(PrismSound, SilentProgramIsSilent) {
    start(true);
    run(1020484, 0);
    stop();
    const Recording r = recording();
    ASSERT_FALSE(r.left.empty());
    for (int16_t v : r.left) ASSERT_EQ(v, 0);
}

TEST_F(PrismSound, SoundSinkTonesAreMixedWithTheSpeaker) {
    start(true);
    // Speaker at 1 kHz (510 cycles), the sink's source at 440 Hz.
    const uint32_t sink_period = uint32_t(1020484 / 880.0);
    run(2 * 1020484, 510, sink_period);
    stop();
    const Recording r = recording();
    ASSERT_GT(r.left.size(), size_t(r.rate));
    const size_t from = r.left.size() / 4, to = r.left.size();
    const double speaker = strength(r.left, r.rate, 1000.47, from, to);
    const double sink = strength(r.left, r.rate, 1020484.0 / (2 * sink_period), from, to);
    const double elsewhere = strength(r.left, r.rate, 700, from, to);
    EXPECT_GT(speaker, 50 * elsewhere);
    EXPECT_GT(sink, 50 * elsewhere);
}

TEST_F(PrismSound, WithoutServicesThereIsNoSoundAndNoFile) {
    start(true, false);
    for (int i = 0; i < 1000; ++i) in(0x30);
    frame();
    stop();
    // Even after a thousand speaker toggles and a frame, no WAV file may exist.
    EXPECT_NE(access(wav.c_str(), F_OK), 0);
}

}  // namespace
