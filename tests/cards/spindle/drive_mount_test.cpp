// What the card tells of its drives (for drive lights) and disks put into a
// drive from outside the dialog: taken at once and remembered like a
// dialog choice, or refused with the drive keeping its disk.
#include <sys/stat.h>

#include "card_extras.h"
#include "card_fixture.h"
#include "drive_status_steps.h"
#include "image_builders.h"

namespace spindle_test {
namespace {

using DriveMountTest = CardTest;

// Each step gives the expected status of drive 1, then drive 2; the last value is the track.
// Half-track 7 reports track 4, and only drive 2 holds a write-protected image.
TEST_F(DriveMountTest, StatusFollowsTheMotorTheModeAndTheHead) {
    WozOptions locked;
    locked.write_protected = true;
    write_file(dir / "one.dsk", pattern_image(1));
    write_file(dir / "locked.woz", woz_image(pattern_image(2), locked));
    config("[twindrive]\nDrive1=one.dsk\nDrive2=locked.woz\n");
    start_card();

    // The position is the track.
    const card_test::DriveStatusStep steps[] = {
        {"at start", [] {}, {1, 0, 0, 0, 0}, {1, 0, 0, 1, 0}},
        {"motor on", [] { sw(kMotorOn); }, {1, 1, 0, 0, 0}, {1, 0, 0, 1, 0}},
        {"head to track 3", [] { seek(0, 6); }, {1, 1, 0, 0, 3}, {1, 0, 0, 1, 0}},
        {"half-track 7 reads track 4", [] { seek(6, 7); }, {1, 1, 0, 0, 4}, {1, 0, 0, 1, 0}},
        {"write mode", [] { sw(kQ7H); }, {1, 1, 0, 0, 4}, {1, 0, 0, 1, 0}},
        {"a nibble written",
         [] { sw(kQ6H), sw_write(kQ7H, 0xFF); },
         {1, 1, 1, 0, 4},
         {1, 0, 0, 1, 0}},
        {"drive 2 selected", [] { sw(kDrive2); }, {1, 0, 0, 0, 4}, {1, 1, 1, 1, 0}},
        {"read mode", [] { sw(kQ7L); }, {1, 0, 0, 0, 4}, {1, 1, 0, 1, 0}},
        {"motor off", [] { sw(kMotorOff); }, {1, 0, 0, 0, 4}, {1, 0, 0, 1, 0}},
    };
    card_test::expect_drive_status_steps(steps, drive_status);
    TessaryDriveStatus none{};
    // Drive numbers outside 1 and 2 are refused with a nonzero result.
    EXPECT_NE(brindledisk_drivestatus(0, &none), 0);
    EXPECT_NE(brindledisk_drivestatus(3, &none), 0);
    TessaryRange ranges[4];
    EXPECT_EQ(brindledisk_overrideranges(ranges, 4), 0);
}

// The mount happens in read mode with the head on track 2 (half-track 4). It returns 0, the very
// next read decodes the nibble image at track 2, and Drive1=three.nib reaches the file at
// stop_card.
TEST_F(DriveMountTest, MountedDiskIsReadAtOnceAndRememberedAtShutdown) {
    two_disks();
    write_file(dir / "three.nib", nib_image(pattern_image(3)));
    start_card();
    seek(0, 4);
    sw(kQ7L);
    ASSERT_EQ(brindledisk_mount(1, "three.nib"), 0);
    // The head stayed on track 2, now over the new disk.
    auto sectors = decode_stream(read_nibbles_for_test(2 * 6656));
    ASSERT_EQ(sectors.size(), 16u);
    EXPECT_EQ(sectors[0].track, 2);
    EXPECT_EQ(sectors[0].data[0], pattern_byte(3, 2, 0, 0));
    EXPECT_EQ(drive_status(1).position, 2);
    stop_card();
    std::string ini = read_text(dir / "tessary.ini");
    EXPECT_NE(ini.find("Drive1=three.nib"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Drive2=two.dsk"), std::string::npos) << ini;
}

// Every refusal returns nonzero and names its reason on standard error. The cases cover a missing,
// a 1000-byte or a directory image, an empty name, a name of more than 259 characters, and drives
// 0 and 3. Afterwards both drives keep their disks and their names in the file.
TEST_F(DriveMountTest, RefusedMountLeavesTheDriveWithItsDisk) {
    two_disks();
    write_file(dir / "short.dsk", std::vector<uint8_t>(1000, 0));
    std::filesystem::create_directory(dir / "folder.dsk");
    struct Refused {
        int drive;
        std::string path;
        const char *said;  // part of the line on standard error
    };
    const Refused cases[] = {
        {1, "missing.dsk", "missing.dsk cannot be opened"},
        {1, "short.dsk", "short.dsk"},
        {2, "folder.dsk", "folder.dsk"},
        {2, "", "no image named"},
        {1, std::string(300, 'x') + ".dsk", "longer than 259 characters"},
        {3, "one.dsk", "no drive 3"},
        {0, "one.dsk", "no drive 0"},
    };
    start_card();
    sw(kQ7L);
    for (const Refused &c : cases) {
        // Only the first 40 characters go into the trace, so the 304-character name stays short.
        SCOPED_TRACE(c.path.substr(0, 40));
        testing::internal::CaptureStderr();
        EXPECT_NE(brindledisk_mount(c.drive, c.path.c_str()), 0);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    // Both drives still read their own disks, and keep their names.
    for (int drive : {1, 2}) {
        sw(drive == 1 ? kDrive1 : kDrive2);
        EXPECT_TRUE(drive_status(drive).present);
        auto sectors = decode_stream(read_nibbles_for_test(2 * 6656));
        ASSERT_EQ(sectors.size(), 16u);
        // two_disks made one.dsk with seed 1 and two.dsk with seed 2, so each drive's own number
        // is its seed at track 0.
        EXPECT_EQ(sectors[0].data[0], pattern_byte(drive, 0, 0, 0));
    }
    stop_card();
    std::string ini = read_text(dir / "tessary.ini");
    EXPECT_NE(ini.find("Drive1=one.dsk"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Drive2=two.dsk"), std::string::npos) << ini;
}

}  // namespace
}  // namespace spindle_test
