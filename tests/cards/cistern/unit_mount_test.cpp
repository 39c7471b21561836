// What the mass storage card tells of its drives (for drive lights), and
// images put into a drive from outside: taken at once and remembered at
// shutdown, or refused with the unit keeping its image.
#include "drive_status_steps.h"
#include "mass_storage_fixture.h"

namespace {

using namespace cistern_test;
using card_test::write_file;

// Reads one drive's status for the step table, failing the test when the call does not return 0.
TessaryDriveStatus drive_status(int drive) {
    TessaryDriveStatus status{};
    // The value -2 matches no expected position (-1 or a block number), so a status call that
    // leaves the field unfilled fails the step.
    status.position = -2;
    EXPECT_EQ(massstor_drivestatus(drive, &status), 0);
    return status;
}

using UnitMountTest = MassStorageTest;

TEST_F(UnitMountTest, StatusShowsTheLastTransferForAFrame) {
    write_file("a.hdv", numbered_blocks(10));
    TwoImg locked{.flags = 0x80000000u, .data = numbered_blocks(8)};
    write_file("locked.2mg", locked.file());
    start("Drive1=a.hdv\nDrive2=locked.2mg\n");
    // 262 × 65 = 17030 cycles. At cycle 1000 + 17029 the second field still shows the read of
    // block 6; at 1000 + 17030 it drops to 0 while the position stays 6.
    constexpr uint32_t kFrame = 262 * 65;
    // The position is the last block.
    const card_test::DriveStatusStep steps[] = {
        {"at start", [] { massstor_loop(1000); }, {1, 0, 0, 0, -1}, {1, 0, 0, 1, -1}},
        {"a read of block 6",
         [] { select(0, 6, 0x2000), command(1); },
         {1, 1, 0, 0, 6},
         {1, 0, 0, 1, -1}},
        {"a status asks the file nothing", [] { command(0); }, {1, 1, 0, 0, 6}, {1, 0, 0, 1, -1}},
        {"less than a frame on",
         [] { massstor_loop(1000 + kFrame - 1); },
         {1, 1, 0, 0, 6},
         {1, 0, 0, 1, -1}},
        {"a frame on", [] { massstor_loop(1000 + kFrame); }, {1, 0, 0, 0, 6}, {1, 0, 0, 1, -1}},
        {"a write of block 3",
         [] { select(0, 3, 0x2000), command(2); },
         {1, 1, 1, 0, 3},
         {1, 0, 0, 1, -1}},
        {"a refused write on drive 2",
         [] { select(1, 2, 0x2000), command(2); },
         {1, 1, 1, 0, 3},
         {1, 1, 1, 1, 2}},
    };
    card_test::expect_drive_status_steps(steps, drive_status);
    TessaryDriveStatus none{};
    // Drives are numbered 1 and 2 for drivestatus, so 0 and 3 are both refused.
    EXPECT_NE(massstor_drivestatus(0, &none), 0);
    EXPECT_NE(massstor_drivestatus(3, &none), 0);
    TessaryRange ranges[2];
    // The card claims no address ranges, even when given room for two.
    EXPECT_EQ(massstor_overrideranges(ranges, 2), 0);
}

TEST_F(UnitMountTest, MountedImageIsUsedAtOnceAndRememberedAtShutdown) {
    write_file("a.hdv", numbered_blocks(10));
    write_file("new.hdv", numbered_blocks(30));
    start("Drive1=a.hdv\n");
    EXPECT_EQ(status_blocks(0), 10);
    // Mount numbers drives from 1, while select and status_blocks number units from 0.
    ASSERT_EQ(massstor_mount(1, "new.hdv"), 0);
    EXPECT_EQ(status_blocks(0), 30);
    select(0, 25, 0x2000);
    EXPECT_EQ(command(1), 0);
    // The old image has only 10 blocks, so a byte of block 25 can only come from the newly mounted
    // image.
    EXPECT_EQ(memory[0x2000], numbered_blocks(30)[25 * 512]);
    // The same image again is no new, empty image to delete.
    write_file("empty.hdv", "");
    ASSERT_EQ(massstor_mount(2, "empty.hdv"), 0);
    // Mounting the image a drive already holds must leave the file in place, even though it is
    // empty.
    ASSERT_EQ(massstor_mount(2, "empty.hdv"), 0);
    EXPECT_TRUE(std::filesystem::exists("empty.hdv"));
    stop();
    std::string ini = card_test::read_file("tessary.ini");
    // Stop writes the mounted names into tessary.ini, not the names read at start.
    EXPECT_NE(ini.find("Drive1=new.hdv"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Drive2=empty.hdv"), std::string::npos) << ini;
}

TEST_F(UnitMountTest, RefusedMountLeavesTheUnitWithItsImage) {
    write_file("a.hdv", numbered_blocks(10));
    write_file("odd.2mg", TwoImg{.format = 7, .data = numbered_blocks(2)}.file());
    std::filesystem::create_directory("folder.hdv");
    // Drive2 names a file that was never written.
    start("Drive1=a.hdv\nDrive2=b.hdv\n");
    struct Refused {
        int drive;
        std::string path;
        const char *said;
    };
    const Refused cases[] = {
        {1, "missing.hdv", "missing.hdv"},
        {1, "odd.2mg", "odd.2mg"},
        {1, "folder.hdv", "folder.hdv"},
        {1, "", "no image named"},
        {1, std::string(80, 'x'), "longer than 79"},
        {3, "a.hdv", "no drive 3"},
    };
    for (const Refused &c : cases) {
        // Only the first 20 characters are traced, so the long name does not flood the output.
        SCOPED_TRACE(c.path.substr(0, 20));
        testing::internal::CaptureStderr();
        EXPECT_NE(massstor_mount(c.drive, c.path.c_str()), 0);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(one_line_about(said, c.said), "");
        // After every refusal, unit 0 still reports the 10 blocks of a.hdv.
        EXPECT_EQ(status_blocks(0), 10);
    }
    stop();
    std::string ini = card_test::read_file("tessary.ini");
    EXPECT_NE(ini.find("Drive1=a.hdv"), std::string::npos) << ini;
}

}  // namespace
