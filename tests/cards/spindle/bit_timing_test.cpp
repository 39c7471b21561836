// A bit image on machine time: with the host's cycle count the disk turns
// under the head while the motor runs, one cell per bit timing of the
// image, whether or not the program reads; the data latch shows what the
// bits passed so far made of it. A read loop fast enough for a real drive
// gets every nibble, a slower one loses some.
#include "card_extras.h"
#include "card_fixture.h"
#include "image_builders.h"

namespace spindle_test {
namespace {

// The counting track: a de Bruijn sequence of the 64 data nibbles, in
// which every pair of nibbles in a row comes exactly once, so two nibbles
// read tell where on the track the head is.
constexpr int kTrackNibbles = 64 * 64;

const std::vector<int> &counting_track() {
    static const std::vector<int> track = [] {
        std::vector<int> sequence, a(2 * 2, 0);
        // The standard construction from Lyndon words, for 64 symbols, n = 2.
        std::function<void(int, int)> db = [&](int t, int p) {
            if (t > 2) {
                if (2 % p == 0)
                    for (int j = 1; j <= p; ++j) sequence.push_back(a[j]);
                return;
            }
            a[t] = a[t - p];
            db(t + 1, p);
            for (int j = a[t - p] + 1; j < 64; ++j) {
                a[t] = j;
                db(t + 1, t);
            }
        };
        db(1, 1);
        return sequence;
    }();
    return track;
}

uint8_t counting_nibble(int i) { return kDataNibbles[counting_track()[i % kTrackNibbles]]; }

int place_of(uint8_t a, uint8_t b) {
    for (int i = 0; i < kTrackNibbles; ++i)
        if (counting_nibble(i) == a && counting_nibble(i + 1) == b) return i;
    return -1;
}

// A WOZ2 file of one track of plain 8-bit nibbles, with the given bit timing.
std::vector<uint8_t> counting_track_woz(int bit_timing) {
    BitTrackData track;
    for (int i = 0; i < kTrackNibbles; ++i) append_bits(track, counting_nibble(i), 8);
    std::vector<uint8_t> file = woz_from_tracks({track});
    file[20 + 39] = static_cast<uint8_t>(bit_timing);
    put32(file, 8, crc32_of(&file[12], file.size() - 12));
    return file;
}

class BitTimingTest : public CardTest {
protected:
    void start_with(const std::string &name, const std::vector<uint8_t> &bytes, bool motor = true) {
        write_file(dir / name, bytes);
        config("[twindrive]\nDrive1=" + name + "\nDrive2=\n");
        start_card();
        machine_cycles = 5000;
        brindledisk_hostservices(clock_services());
        if (motor) sw(kMotorOn);
        sw(kQ7L);
    }
};

// Polls the latch every 7 cycles (LDA $C08C,X / BPL) until a nibble is
// complete, then `work` cycles pass before the next poll.
uint8_t read_nibble(int work) {
    for (int budget = 10000; budget > 0; --budget) {
        machine_cycles += 7;
        int latch = sw(kQ6L);
        if (latch & 0x80) {
            machine_cycles += static_cast<uint32_t>(work);
            return static_cast<uint8_t>(latch);
        }
    }
    return 0;
}

int place_now() {
    uint8_t a = read_nibble(20), b = read_nibble(20);
    return place_of(a, b);
}

TEST_F(BitTimingTest, TrackTurnsWithMachineTimeAtTheImagesBitTiming) {
    struct Case {
        const char *what;
        int bit_timing;  // 125-ns units
        bool motor;
        uint32_t idle;      // cycles without any access
        int nibbles_later;  // how far the disk turned meanwhile
    };
    const Case cases[] = {
        {"a moment", 32, true, 320, 10},
        {"a sector's time", 32, true, 12800, 400},
        {"longer than a turn", 32, true, 32 * (kTrackNibbles + 150), 150},
        {"many turns", 32, true, 32 * (20 * kTrackNibbles + 700), 700},
        {"bit cells of 5 us", 40, true, 4000, 100},
        {"motor off: the disk stands", 32, false, 12800, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_with("count.woz", counting_track_woz(c.bit_timing), c.motor);
        int before = c.motor ? place_now() : 0;
        uint8_t latch_before = static_cast<uint8_t>(sw(kQ6L));
        machine_cycles += c.idle;
        if (!c.motor) {
            EXPECT_EQ(sw(kQ6L), latch_before);
            stop_card();
            continue;
        }
        int after = place_now();
        ASSERT_GE(before, 0);
        ASSERT_GE(after, 0);
        // The two nibbles read to find the place, then the idle time; the
        // nibble under way when it ended may or may not be complete.
        int diff = ((after - before - 2 - c.nibbles_later) % kTrackNibbles + kTrackNibbles) %
                   kTrackNibbles;
        if (diff > kTrackNibbles / 2) diff -= kTrackNibbles;
        EXPECT_LE(std::abs(diff), 1) << "before " << before << " after " << after;
        stop_card();
    }
}

// Sixteen sectors on a track as a real disk has them, read by a loop like
// a disk operating system's: one that takes 20 cycles over each nibble gets
// every sector; one that takes 60 falls behind the disk and gets none.
TEST_F(BitTimingTest, ReadLoopKeepsUpWithTheDiskOrLosesNibbles) {
    struct Case {
        int work;
        size_t sectors;
    };
    for (const Case c : {Case{20, 16u}, Case{60, 0u}}) {
        SCOPED_TRACE(c.work);
        start_with("standard.woz", woz_image(pattern_image(4)));
        std::vector<uint8_t> stream;
        for (int i = 0; i < 2 * 6656; ++i) stream.push_back(read_nibble(c.work));
        auto sectors = decode_stream(stream);
        EXPECT_EQ(sectors.size(), c.sectors);
        for (auto &[physical, sector] : sectors) {
            EXPECT_EQ(sector.track, 0);
            EXPECT_EQ(sector.data[7], pattern_byte(4, 0, kDosSectorOf[physical], 7));
        }
        stop_card();
    }
}

// A complete nibble stays in the latch for two cells: a poll seven cycles
// after the one that got it still sees it, one ten cycles after sees the
// next nibble coming in, without bit 7.
TEST_F(BitTimingTest, CompleteNibbleStaysInTheLatchForTwoCells) {
    start_with("count.woz", counting_track_woz(32));
    uint8_t got = 0;
    uint32_t first_seen = 0;
    for (int i = 0; i < 40 && !(got & 0x80); ++i) {
        machine_cycles += 1;
        got = static_cast<uint8_t>(sw(kQ6L));
        first_seen = machine_cycles;
    }
    ASSERT_TRUE(got & 0x80);
    machine_cycles = first_seen + 7;
    EXPECT_EQ(sw(kQ6L), got);
    machine_cycles = first_seen + 10;
    EXPECT_EQ(sw(kQ6L) & 0x80, 0);
}

}  // namespace
}  // namespace spindle_test
