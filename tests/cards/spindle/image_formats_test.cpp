// Every image format through the soft switches: each sector of each track
// of both drives reads back, a sector written lands in the file in that
// format's own layout and survives a restart, and one file in both drives is
// one disk.
#include "card_fixture.h"
#include "image_builders.h"
#include "soft_switch_writes.h"

namespace spindle_test {
namespace {

struct Format {
    const char *name;                  // as image_as knows it
    bool odd_halftracks_read_a_track;  // WOZ maps only quarter tracks near each track
};
void PrintTo(const Format &f, std::ostream *out) { *out << f.name; }

const Format kFormats[] = {
    {"dsk", true},   {"do", true},  {"po", true},      {"nib", true},     {"woz", false},
    {"woz1", false}, {"2mg", true}, {"2mg-dos", true}, {"2mg-nib", true},
};

class ImageFormatTest : public CardTest, public ::testing::WithParamInterface<Format> {
protected:
    std::string file_name(int drive) const {
        return "drive" + std::to_string(drive) + "." + extension_of(GetParam().name);
    }
    void two_images() {
        write_file(dir / file_name(1), image_as(GetParam().name, 1));
        write_file(dir / file_name(2), image_as(GetParam().name, 2));
        config("[twindrive]\nDrive1=" + file_name(1) + "\nDrive2=" + file_name(2) + "\n");
    }
    std::vector<uint8_t> file_as_dos(int drive) {
        return dos_image_of(read_file(dir / file_name(drive)), reader_of(GetParam().name));
    }
};

// Two turns of the longest track: every sector comes round whole.
std::vector<uint8_t> read_two_turns() { return read_nibbles_for_test(2 * 6656); }

// With the head arriving in half-tracks from above and from below.
TEST_P(ImageFormatTest, EveryTrackOfBothDrivesDecodesToTheImage) {
    two_images();
    testing::internal::CaptureStderr();
    start_card();
    ASSERT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::vector<uint8_t> images[2] = {pattern_image(1), pattern_image(2)};
    int halftrack[2] = {0, 0};
    auto check_track = [&](int drive, int track) {
        sw(kQ7L);
        auto sectors = decode_stream(read_two_turns());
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
    auto visit = [&](int track, int to_halftrack) {
        for (int drive = 0; drive < 2; ++drive) {
            sw(drive == 0 ? kDrive1 : kDrive2);
            seek(halftrack[drive], to_halftrack);
            halftrack[drive] = to_halftrack;
            check_track(drive, track);
        }
    };
    for (int track = 0; track < kTracks; ++track) visit(track, 2 * track);
    // Downwards: half-track 2t - 1 reads track t where the image has it there.
    for (int track = kTracks - 1; track >= 1; --track)
        visit(track, GetParam().odd_halftracks_read_a_track ? 2 * track - 1 : 2 * track);
}

TEST_P(ImageFormatTest, SectorWrittenLandsInTheFilesOwnLayoutAndSurvivesARestart) {
    two_images();
    const std::vector<uint8_t> before = read_file(dir / file_name(1));
    start_card();
    const int track = 17, physical = 9;
    seek(0, 2 * track);
    ASSERT_TRUE(find_address_field(physical));
    ASSERT_TRUE(write_nibbles(data_field(sector_data(5))));
    // In the file while the card still runs, in the format's own layout.
    std::vector<uint8_t> after = read_file(dir / file_name(1));
    ASSERT_EQ(after.size(), before.size());
    std::vector<uint8_t> expected = pattern_image(1);
    std::copy_n(sector_data(5).begin(), 256,
                expected.begin() + (track * 16 + kDosSectorOf[physical]) * 256);
    EXPECT_EQ(file_as_dos(1), expected);
    EXPECT_EQ(read_file(dir / file_name(2)), image_as(GetParam().name, 2));
    if (std::string(GetParam().name).rfind("woz", 0) == 0) {
        EXPECT_EQ(get32(after, 8), crc32_of(&after[12], after.size() - 12))
            << "the CRC follows the write";
    }

    stop_card();
    start_card();
    seek(0, 2 * track);
    sw(kQ7L);
    auto sectors = decode_stream(read_two_turns());
    ASSERT_EQ(sectors.count(physical), 1u);
    EXPECT_EQ(sectors[physical].data, sector_data(5));
    EXPECT_EQ(sectors.size(), 16u);
}

// Drive 2 is in the middle of the very sector drive 1 rewrites: it reads the
// new data when the sector next comes round, without reopening anything.
TEST_P(ImageFormatTest, OneFileInBothDrivesIsOneDisk) {
    write_file(dir / file_name(1), image_as(GetParam().name, 1));
    std::string other_name = "./" + file_name(1);  // another name for the same file
    config("[twindrive]\nDrive1=" + file_name(1) + "\nDrive2=" + other_name + "\n");
    start_card();
    const int track = 3, physical = 6;
    for (int drive : {kDrive2, kDrive1}) {
        sw(drive);
        seek(0, 2 * track);
        ASSERT_TRUE(find_address_field(physical));
    }
    ASSERT_TRUE(write_nibbles(data_field(sector_data(8))));
    sw(kDrive2);
    sw(kQ7L);
    auto sectors = decode_stream(read_two_turns());
    ASSERT_EQ(sectors.count(physical), 1u);
    EXPECT_EQ(sectors[physical].data, sector_data(8));
    // And the other way round.
    ASSERT_TRUE(find_address_field(2));
    ASSERT_TRUE(write_nibbles(data_field(sector_data(9))));
    sw(kDrive1);
    sw(kQ7L);
    sectors = decode_stream(read_two_turns());
    EXPECT_EQ(sectors[2].data, sector_data(9));
    EXPECT_EQ(sectors[physical].data, sector_data(8));
    stop_card();
    std::vector<uint8_t> expected = pattern_image(1);
    std::copy_n(sector_data(8).begin(), 256,
                expected.begin() + (track * 16 + kDosSectorOf[physical]) * 256);
    std::copy_n(sector_data(9).begin(), 256,
                expected.begin() + (track * 16 + kDosSectorOf[2]) * 256);
    EXPECT_EQ(file_as_dos(1), expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace spindle_test
