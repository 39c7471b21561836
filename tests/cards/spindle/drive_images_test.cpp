// Image files that are missing, empty, a directory or larger than usual.
#include "card_fixture.h"
#include "disk_decoder.h"

namespace spindle_test {
namespace {

// make builds the unusable thing at the given path. message says whether start_card must name that
// file on standard error.
struct ImageCase {
    const char *what;
    std::function<void(const std::filesystem::path &)> make;
    bool message;
};

using DriveImagesTest = CardTest;

// A missing file is passed over silently, while a directory or an empty file is reported by name.
// Each case leaves drive 1 empty (Q6L gives -1) and sets up its own configuration and card.
TEST_F(DriveImagesTest, UnusableImagesLeaveTheDriveEmpty) {
    const ImageCase cases[] = {
        {"missing file", [](auto &) {}, false},
        {"directory", [](auto &p) { std::filesystem::create_directory(p); }, true},
        {"empty file", [](auto &p) { write_file(p, {}); }, true},
    };
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::path image = dir / (std::string(c.what) + ".dsk");
        c.make(image);
        config("[twindrive]\nDrive1=" + image.filename().string() + "\nDrive2=\n");
        testing::internal::CaptureStderr();
        start_card();
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find(image.filename().string()) != std::string::npos, c.message) << errors;
        sw(kQ7L);
        EXPECT_EQ(sw(kQ6L), -1);
        stop_card();
    }
}

// 40 tracks × 16 sectors × 256 = 163840 bytes. Half-track 78 is track 39, and physical sector 5
// holds DOS sector kDosSectorOf[5] = 5.
TEST_F(DriveImagesTest, LargerImageIsReadOnTracksPast34) {
    write_file(dir / "forty.dsk", pattern_image(6, 40 * 16 * 256));
    config("[twindrive]\nDrive1=forty.dsk\nDrive2=\n");
    start_card();
    seek(0, 2 * 39);
    sw(kQ7L);
    auto sectors = decode_stream(read_nibbles_for_test(387 * 17));
    ASSERT_EQ(sectors.size(), 16u);
    EXPECT_EQ(sectors[0].track, 39);
    EXPECT_EQ(sectors[5].data[9], pattern_byte(6, 39, kDosSectorOf[5], 9));
}

// A second brindledisk_init after the head moved to track 4 returns 0. It puts the head back on
// track 0, and drive 1 still decodes all 16 sectors.
TEST_F(DriveImagesTest, SameCardLinkedTwiceStartsOverWithoutLosingAnImage) {
    two_disks();
    start_card();
    seek(0, 8);
    ASSERT_EQ(brindledisk_init(), 0);  // a second slot names the same module
    sw(kQ7L);
    auto sectors = decode_stream(read_nibbles_for_test(387 * 17));
    ASSERT_EQ(sectors.size(), 16u);
    EXPECT_EQ(sectors[0].track, 0);  // the controller starts afresh
}

}  // namespace
}  // namespace spindle_test
