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
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xD5, 0xAA, 0x96, 0xFF, 0xFE, 0xAA, 0xAA, 0xAF, 0xAF, 0xFA, 0xFB, 0xDE, 0xAA, 0xEB};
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
    EXPECT_EQ(physical_order,
              (std::vector<int>{15, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 0}));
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
    write_file(dir / "forty.dsk", pattern_image(1, 40 * 16 * 256));
    config("[twindrive]\nDrive1=forty.dsk\nDrive2=\n");
    start_card();
    seek(0, 140);
    EXPECT_EQ(track_under_head(), -1);  // track 70: no such track on the disk
    sw(2 * (141 & 3) + 1);              // try to go further
    sw(2 * (140 & 3));
    sw(2 * (141 & 3));
    // Had the head passed 140, these 63 half-tracks down would not reach track 39.
    seek(140, 77);
    EXPECT_EQ(track_under_head(), 39);  // half-track 77 reads track 39
    seek(77, 76);
    EXPECT_EQ(track_under_head(), 38);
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
