// The nibble stream as disk software sees it through the soft switches.
#include "card_fixture.h"
#include "disk_decoder.h"

namespace spindle_test {
namespace {

using NibbleStreamTest = CardTest;

std::vector<uint8_t> read_nibbles(int count) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(sw(kQ6L)));
    return out;
}

// One and a half turns: every sector comes round at least once whole.
std::vector<uint8_t> read_turn() { return read_nibbles(387 * 16 + 400); }

TEST_F(NibbleStreamTest, FirstSectorAfterInitIsImageSector15OfTrack0) {
    two_disks();
    start_card();
    sw(kQ7L);
    const std::vector<uint8_t> expected = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xD5, 0xAA, 0x96, 0xFF, 0xFE, 0xAA, 0xAA, 0xAF, 0xAF, 0xFA, 0xFB, 0xDE, 0xAA, 0xEB};
    EXPECT_EQ(read_nibbles(30), expected);
}

TEST_F(NibbleStreamTest, SectorsComeInDescendingImageOrderWithSkewedNumbers) {
    two_disks();
    start_card();
    sw(kQ7L);
    std::vector<int> physical_order;
    std::vector<uint8_t> s = read_nibbles(387 * 16);
    for (size_t i = 0; i + 7 < s.size(); ++i)
        if (s[i] == 0xD5 && s[i + 1] == 0xAA && s[i + 2] == 0x96)
            physical_order.push_back(odd_even(s[i + 7], s[i + 8]));
    EXPECT_EQ(physical_order, (std::vector<int>{15, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 0}));
    // Each sector is exactly 387 nibbles; the next starts with its gap.
    EXPECT_EQ(s[387 - 1], 0xEB);
    EXPECT_EQ(s[387], 0xFF);
    EXPECT_EQ(s[387 + 16], 0xD5);
}

TEST_F(NibbleStreamTest, LatchReadsZeroUntilReadModeAndDoesNotAdvance) {
    two_disks();
    start_card();
    EXPECT_EQ(sw(kQ6L), 0);
    EXPECT_EQ(sw(kQ6L), 0);
    EXPECT_EQ(sw(kQ7L), 0);
    std::vector<uint8_t> first = read_nibbles(17);
    EXPECT_EQ(first[16], 0xD5);  // the stream started at its first gap byte
    sw(kQ7H);
    EXPECT_EQ(sw(kQ6L), 0);
    sw(kQ7L);
    EXPECT_EQ(sw(kQ6L), 0xAA);  // write mode did not move it on
}

TEST_F(NibbleStreamTest, AWriteToTheLatchAdvancesLikeARead) {
    two_disks();
    start_card();
    sw(kQ7L);
    for (int i = 0; i < 16; ++i) sw_write(kQ6L, 0);
    EXPECT_EQ(sw(kQ6L), 0xD5);
}

TEST_F(NibbleStreamTest, EmptyDriveAnswersMinusOneInEveryModeAndKeepsTheOtherDrivesPlace) {
    write_file(dir / "one.dsk", pattern_image(1));
    config("[twindrive]\nDrive1=one.dsk\nDrive2=missing.dsk\n");
    start_card();
    sw(kQ7L);
    read_nibbles(16);
    sw(kDrive2);
    EXPECT_EQ(sw(kQ6L), -1);
    sw(kQ7H);
    EXPECT_EQ(sw(kQ6L), -1);
    sw(kQ7L);
    sw(kDrive1);
    EXPECT_EQ(sw(kQ6L), 0xD5);
}

TEST_F(NibbleStreamTest, MotorAndReadModeSwitchesAnswerZero) {
    two_disks();
    start_card();
    EXPECT_EQ(sw(kMotorOn), 0);
    EXPECT_EQ(sw(kQ7L), 0);  // a writable disk is not write-protected
    EXPECT_EQ(sw(kQ6H), 0);
    EXPECT_EQ(sw(kQ7L), 0);
    EXPECT_EQ(sw(kMotorOff), 0);
    EXPECT_EQ(sw(kQ7H), 0);
}

// Reads one turn and returns the track number in the address fields, or -1.
int track_under_head() {
    sw(kQ7L);
    auto sectors = decode_stream(read_turn());
    return sectors.empty() ? -1 : sectors.begin()->second.track;
}

TEST_F(NibbleStreamTest, HeadStepping) {
    two_disks();
    start_card();
    // Phase 1 next to half-track 0 pulls the head to half-track 1: track 1.
    sw(0x3);
    EXPECT_EQ(track_under_head(), 1);
    sw(0x2);
    sw(0x1);  // phase 0 alone pulls it back
    EXPECT_EQ(track_under_head(), 0);
    // Phases 0 and 2 both on around half-track 1 hold it there.
    sw(0x5);
    sw(0x3);
    sw(0x2);
    EXPECT_EQ(track_under_head(), 1);
    sw(0x0);  // phase 2 alone pulls up to half-track 2, still track 1
    sw(0x4);
    EXPECT_EQ(track_under_head(), 1);
    seek(2, 0);
    // Stepping down at half-track 0 stays there but starts the stream over.
    sw(kQ7L);
    read_nibbles(20);
    sw(0x7);  // phase 3 is below half-track 0
    sw(0x6);
    read_nibbles(16);
    // A phase that moves nothing leaves the stream where it is.
    sw(0x5);  // phase 2, two half-tracks away
    sw(0x4);
    EXPECT_EQ(sw(kQ6L), 0xD5);
    EXPECT_EQ(track_under_head(), 0);
}

TEST_F(NibbleStreamTest, HeadStopsAtHalftrack140) {
    two_disks();
    start_card();
    seek(0, 140);
    EXPECT_EQ(track_under_head(), 70);
    sw(2 * (141 & 3) + 1);  // try to go further
    sw(2 * (140 & 3));
    sw(2 * (141 & 3));
    EXPECT_EQ(track_under_head(), 70);
    seek(140, 139);
    EXPECT_EQ(track_under_head(), 70);  // half-track 139 reads track 70
    seek(139, 138);
    EXPECT_EQ(track_under_head(), 69);
}

// Every sector of every track of both drives decodes to the image's bytes,
// with the head arriving in half-tracks from above and from below.
TEST_F(NibbleStreamTest, EveryTrackOfBothDrivesDecodesToTheImage) {
    two_disks();
    start_card();
    const std::vector<uint8_t> images[2] = {pattern_image(1), pattern_image(2)};
    int halftrack[2] = {0, 0};
    auto check_track = [&](int drive, int track) {
        sw(kQ7L);
        auto sectors = decode_stream(read_turn());
        ASSERT_EQ(sectors.size(), 16u) << "drive " << drive + 1 << " track " << track;
        for (auto &[physical, sector] : sectors) {
            EXPECT_EQ(sector.volume, 254);
            EXPECT_EQ(sector.track, track);
            int dos_sector = kDosSectorOf[physical];
            const uint8_t *expected = &images[drive][(track * 16 + dos_sector) * 256];
            ASSERT_TRUE(std::equal(sector.data.begin(), sector.data.end(), expected))
                << "drive " << drive + 1 << " track " << track << " sector " << dos_sector;
        }
    };
    // Upwards: each track reached through the half-track before it.
    for (int track = 0; track < kTracks; ++track) {
        for (int drive = 0; drive < 2; ++drive) {
            sw(drive == 0 ? kDrive1 : kDrive2);
            seek(halftrack[drive], 2 * track);
            halftrack[drive] = 2 * track;
            check_track(drive, track);
        }
    }
    // Downwards, stopping on the odd half-tracks: half-track 2t - 1 reads track t.
    for (int track = kTracks - 1; track >= 1; --track) {
        for (int drive = 0; drive < 2; ++drive) {
            sw(drive == 0 ? kDrive1 : kDrive2);
            seek(halftrack[drive], 2 * track - 1);
            halftrack[drive] = 2 * track - 1;
            check_track(drive, track);
        }
    }
}

TEST_F(NibbleStreamTest, ShortImageReadsZerosPastItsEnd) {
    std::vector<uint8_t> image = pattern_image(3, 256 * 16 + 100);  // track 0 and a bit
    write_file(dir / "short.dsk", image);
    config("[twindrive]\nDrive1=short.dsk\nDrive2=\n");
    start_card();
    seek(0, 2);
    sw(kQ7L);
    auto sectors = decode_stream(read_turn());
    ASSERT_EQ(sectors.size(), 16u);
    for (auto &[physical, sector] : sectors) {
        int dos_sector = kDosSectorOf[physical];
        for (int i = 0; i < 256; ++i) {
            int at = (16 + dos_sector) * 256 + i;
            uint8_t expected = at < static_cast<int>(image.size()) ? image[at] : 0;
            ASSERT_EQ(sector.data[i], expected) << "sector " << dos_sector << " byte " << i;
        }
    }
}

TEST_F(NibbleStreamTest, BootRomPageCarriesTheDiskIdAndTheUndelayedRecalibration) {
    two_disks();
    start_card();
    const int page = 0xC000 + 256 * kSlot;
    EXPECT_EQ(brindledisk_read256(page + 0x01), 0x20);
    EXPECT_EQ(brindledisk_read256(page + 0x03), 0x00);
    EXPECT_EQ(brindledisk_read256(page + 0x05), 0x03);
    EXPECT_EQ(brindledisk_read256(page + 0x07), 0x3C);
    EXPECT_EQ(brindledisk_read256(page + 0xFF), 0x00);
    EXPECT_EQ(brindledisk_read256(page + 0x4C), 0xA9);
    EXPECT_EQ(brindledisk_read256(page + 0x4D), 0x00);
    EXPECT_EQ(brindledisk_read256(page + 0x4E), 0xEA);
    EXPECT_EQ(brindledisk_read256(0xC100 + 0x4C), 0xA9);  // any slot, same page
}

}  // namespace
}  // namespace spindle_test
