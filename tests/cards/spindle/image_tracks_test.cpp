// What the head finds on the tracks of each kind of image: tracks an image
// lacks, bit tracks of different lengths, unformatted stretches, the
// image's own write protection, and the sector order of a .dsk.
#include "card_fixture.h"
#include "image_builders.h"
#include "soft_switch_writes.h"

namespace spindle_test {
namespace {

std::vector<uint8_t> read_two_turns() { return read_nibbles_for_test(2 * 6656); }

// Formats a whole track through the soft switches, as an initializer does.
void format_track(int track, int seed) {
    std::vector<uint8_t> nibbles;
    for (int physical = 0; physical < 16; ++physical) {
        std::vector<uint8_t> a = address_field(track, physical);
        std::vector<uint8_t> d = data_field(sector_data(seed + physical));
        nibbles.insert(nibbles.end(), a.begin(), a.end());
        nibbles.insert(nibbles.end(), d.begin(), d.end());
    }
    write_nibbles(nibbles);
}

// One image in drive 1, none in drive 2.
class ImageTrackTest : public CardTest {
protected:
    void start_with(const std::string &name, const std::vector<uint8_t> &bytes) {
        write_file(dir / name, bytes);
        config("[twindrive]\nDrive1=" + name + "\nDrive2=\n");
    }
};

struct MissingTrack {
    const char *name;
    std::function<std::vector<uint8_t>()> bytes;
    int track;  // a track the image does not have
};

// The head over a track the image lacks reads noise, never a sector, and a
// format there writes nothing: the image keeps its size and its tracks.
TEST_F(ImageTrackTest, TracksTheImageLacksReadAsNoiseAndAreNeverWritten) {
    const MissingTrack cases[] = {
        {"thirty-five.dsk", [] { return pattern_image(1); }, 35},
        {"thirty-five.nib", [] { return nib_image(pattern_image(1)); }, 35},
        {"forty.dsk", [] { return pattern_image(1, 40 * 4096); }, 40},
        {"gap-in-tmap.woz",
         [] {
             WozOptions o;
             o.missing_tracks = {20};
             return woz_image(pattern_image(1), o);
         },
         20},
        {"thirty-five.woz", [] { return woz_image(pattern_image(1)); }, 35},
    };
    for (const MissingTrack &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.bytes();
        start_with(c.name, bytes);
        start_card();
        seek(0, 2 * c.track);
        sw(kQ7L);
        std::vector<uint8_t> noise = read_two_turns();
        EXPECT_TRUE(decode_stream(noise).empty());
        EXPECT_TRUE(std::all_of(noise.begin(), noise.end(), [](uint8_t n) { return n & 0x80; }));
        format_track(c.track, 40);
        // The tracks either side are there as they were.
        seek(2 * c.track, 2 * c.track - 2);
        sw(kQ7L);
        auto sectors = decode_stream(read_two_turns());
        ASSERT_EQ(sectors.size(), 16u);
        EXPECT_EQ(sectors[0].track, c.track - 1);
        stop_card();
        EXPECT_EQ(read_file(dir / c.name), bytes);
    }
}

TEST_F(ImageTrackTest, FortyTrackImageIsWrittenOnItsLastTrack) {
    start_with("forty.dsk", pattern_image(1, 40 * 4096));
    start_card();
    seek(0, 2 * 39);
    format_track(39, 50);
    stop_card();
    std::vector<uint8_t> file = read_file(dir / "forty.dsk");
    ASSERT_EQ(file.size(), 40u * 4096);
    for (int physical = 0; physical < 16; ++physical) {
        const std::array<uint8_t, 256> data = sector_data(50 + physical);
        EXPECT_TRUE(std::equal(data.begin(), data.end(),
                               file.begin() + (39 * 16 + kDosSectorOf[physical]) * 256))
            << "physical sector " << physical;
    }
}

// Two bit tracks, the second twice as long: after k nibbles of the first the
// head lands 2k nibbles into the second. Each is a plain row of 8-bit
// nibbles, so the latch stays in step across the change.
TEST_F(ImageTrackTest, BitTrackChangeKeepsTheHeadsPlaceInProportion) {
    BitTrackData short_track, long_track;
    for (int i = 0; i < 1000; ++i) append_bits(short_track, kDataNibbles[i % 64], 8);
    for (int i = 0; i < 2000; ++i) append_bits(long_track, kDataNibbles[(i * 7) % 64], 8);
    std::vector<uint8_t> file = woz_from_tracks({short_track, long_track});
    // Track 1 (the long one) also under half-track 1, quarter track 2.
    file[88 + 2] = 1;
    put32(file, 8, crc32_of(&file[12], file.size() - 12));
    start_with("proportion.woz", file);
    start_card();
    sw(kQ7L);
    std::vector<uint8_t> first = read_nibbles_for_test(100);
    EXPECT_EQ(first[99], kDataNibbles[99 % 64]);
    seek(0, 1);
    EXPECT_EQ(sw(kQ6L), kDataNibbles[(200 * 7) % 64]);
    EXPECT_EQ(sw(kQ6L), kDataNibbles[(201 * 7) % 64]);
}

// More than two cells without a transition make the read amplifier pick up
// noise: a long unwritten stretch reads differently on each turn, while the
// written part of the track reads the same.
TEST_F(ImageTrackTest, LongRunsOfZeroBitsReadAsRandomPulses) {
    BitTrackData track;
    for (int i = 0; i < 5; ++i) append_bits(track, 0xFF << 2, 10);
    for (int n : {0xD5, 0xAA, 0x96}) append_bits(track, n, 8);
    for (int i = 0; i < 190; ++i) append_bits(track, kDataNibbles[i % 64], 8);
    append_bits(track, 0, 400);  // unformatted
    start_with("quiet.woz", woz_from_tracks({track}));
    start_card();
    sw(kQ7L);
    // One turn: from the end of D5 AA 96 to the next D5 AA 96.
    auto next_turn = [] {
        std::vector<uint8_t> seen;
        for (int budget = 4000; budget > 0; --budget) {
            seen.push_back(static_cast<uint8_t>(sw(kQ6L)));
            size_t n = seen.size();
            if (n >= 3 && seen[n - 3] == 0xD5 && seen[n - 2] == 0xAA && seen[n - 1] == 0x96) {
                seen.resize(n - 3);
                return seen;
            }
        }
        return std::vector<uint8_t>{};
    };
    next_turn();
    std::vector<uint8_t> turns[3] = {next_turn(), next_turn(), next_turn()};
    for (const auto &t : turns) {
        ASSERT_GT(t.size(), 190u + 10) << "400 quiet cells give some nibbles";
        for (int i = 0; i < 190; ++i) ASSERT_EQ(t[i], kDataNibbles[i % 64]) << i;
    }
    auto tail = [](const std::vector<uint8_t> &t) {
        return std::vector<uint8_t>(t.begin() + 190, t.end());
    };
    EXPECT_NE(tail(turns[0]), tail(turns[1]));
    EXPECT_NE(tail(turns[1]), tail(turns[2]));
}

struct ProtectedImage {
    const char *name;
    std::function<std::vector<uint8_t>()> bytes;
};

TEST_F(ImageTrackTest, AnImageMarkedWriteProtectedIsSensedSoAndNeverWritten) {
    const ProtectedImage cases[] = {
        {"protected.woz",
         [] {
             WozOptions o;
             o.write_protected = true;
             return woz_image(pattern_image(1), o);
         }},
        {"locked.2mg", [] { return two_mg_image(prodos_order(pattern_image(1)), 1, true); }},
        {"locked-nibbles.2mg", [] { return two_mg_image(nib_image(pattern_image(1)), 2, true); }},
    };
    for (const ProtectedImage &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.bytes();
        start_with(c.name, bytes);
        start_card();
        sw(kQ6H);
        EXPECT_EQ(sw(kQ7L) & 0x80, 0x80);
        sw(kQ6L);
        ASSERT_TRUE(find_address_field(3));
        // Write regardless of the sensor, as a careless program might.
        sw(kQ6H);
        sw_write(kQ7H, 0xFF);
        for (uint8_t n : data_field(sector_data(1))) {
            sw_write(kQ6H, n);
            sw(kQ6L);
        }
        sw(kQ7L);
        sw(kQ6L);
        auto sectors = decode_stream(read_two_turns());
        ASSERT_EQ(sectors.size(), 16u);
        EXPECT_TRUE(std::equal(sectors[3].data.begin(), sectors[3].data.end(),
                               pattern_image(1).begin() + kDosSectorOf[3] * 256));
        stop_card();
        EXPECT_EQ(read_file(dir / c.name), bytes);
    }
}

// A ProDOS volume's directory key block: no previous block, storage type
// $F and the volume's name, entries of $27 bytes, $0D to a block.
std::vector<uint8_t> with_volume_directory(std::vector<uint8_t> prodos_ordered) {
    uint8_t *block = &prodos_ordered[2 * 512];
    std::fill(block, block + 512, 0);
    block[2] = 3;
    block[4] = 0xF5;
    std::memcpy(block + 5, "TESTS", 5);
    block[0x23] = 0x27;
    block[0x24] = 0x0D;
    return prodos_ordered;
}

struct DskOrder {
    const char *what;
    std::vector<uint8_t> file;
    bool prodos_order;
};

// A .dsk is DOS order unless block 2 of the file, read in ProDOS order,
// is a ProDOS volume directory; the card reads and writes it in that order.
TEST_F(ImageTrackTest, DskSectorOrderFollowsTheVolumeDirectory) {
    const std::vector<uint8_t> volume = with_volume_directory(prodos_order(pattern_image(4)));
    const DskOrder cases[] = {
        {"DOS 3.3 disk", pattern_image(4), false},
        {"ProDOS volume in ProDOS order", volume, true},
        {"ProDOS volume in DOS order", dos_order(volume), false},
    };
    for (const DskOrder &c : cases) {
        SCOPED_TRACE(c.what);
        start_with("disk.dsk", c.file);
        const std::vector<uint8_t> as_dos = c.prodos_order ? dos_order(c.file) : c.file;
        start_card();
        sw(kQ7L);
        auto sectors = decode_stream(read_two_turns());
        ASSERT_EQ(sectors.size(), 16u);
        for (auto &[physical, sector] : sectors)
            EXPECT_TRUE(std::equal(sector.data.begin(), sector.data.end(),
                                   as_dos.begin() + kDosSectorOf[physical] * 256))
                << "physical sector " << physical;
        ASSERT_TRUE(find_address_field(5));
        ASSERT_TRUE(write_nibbles(data_field(sector_data(6))));
        stop_card();
        std::vector<uint8_t> expected = as_dos;
        std::copy_n(sector_data(6).begin(), 256, expected.begin() + kDosSectorOf[5] * 256);
        EXPECT_EQ(read_file(dir / "disk.dsk"), c.prodos_order ? prodos_order(expected) : expected);
    }
}

TEST_F(ImageTrackTest, TwoImgVolumeNumberIsTheAddressFieldsVolume) {
    std::vector<uint8_t> file = two_mg_image(pattern_image(1), 0);
    put32(file, 16, 0x100 | 17);  // the volume number is valid: 17
    start_with("volume.2mg", file);
    start_card();
    sw(kQ7L);
    auto sectors = decode_stream(read_two_turns());
    ASSERT_EQ(sectors.size(), 16u);
    EXPECT_EQ(sectors[0].volume, 17);
}

}  // namespace
}  // namespace spindle_test
