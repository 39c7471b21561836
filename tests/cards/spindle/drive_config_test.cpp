// The drive names in the configuration file and the "Disk ][" dialog.
#include "card_fixture.h"
#include "disk_decoder.h"
#include "drive_dialog.h"
#include "platform/dialog_fake.h"
#include "platform/profile.h"

// Declared with C linkage so the test can call it directly. ConfigRunsTheDialogModally expects it
// to return 0 after the fake dialog's run has typed a name and pressed command 7.
extern "C" int brindledisk_config(void);

namespace spindle_test {
namespace {

using spindle::disk_dialog_handler;
using spindle::kDiskDialog;

std::string ini_value(const std::filesystem::path &ini, const char *key) {
    char value[256];
    profile_get_string("twindrive", key, "<none>", value, sizeof value, ini.c_str());
    return value;
}

using DriveConfigTest = CardTest;

// With no [twindrive] section the drives fall back to disk6a.dsk and disk6b.dsk, and both decode
// all 16 sectors. The keys stay absent until stop_card writes them, and the Console=x line already
// in the file survives that write.
TEST_F(DriveConfigTest, NoSectionOpensTheDefaultImagesAndWritesThemBack) {
    write_file(dir / "disk6a.dsk", pattern_image(1));
    write_file(dir / "disk6b.dsk", pattern_image(2));
    config("[System]\nConsole=x\n");
    start_card();
    sw(kQ7L);
    EXPECT_EQ(decode_stream(read_nibbles_for_test(387 * 17)).size(), 16u);
    sw(kDrive2);
    EXPECT_EQ(decode_stream(read_nibbles_for_test(387 * 17)).size(), 16u);
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive1"), "<none>");
    stop_card();
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive1"), "disk6a.dsk");
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive2"), "disk6b.dsk");
    EXPECT_NE(read_text(dir / "tessary.ini").find("Console=x"), std::string::npos);
}

// Without any configuration file the card still starts. Drive 1 answers -1 on Q6L because
// disk6a.dsk does not exist. The default names are written at shutdown even though neither image
// was found.
TEST_F(DriveConfigTest, NoConfigurationFileAtAllIsCreatedAtShutdown) {
    start_card();
    EXPECT_EQ(sw(kQ6L), -1);  // disk6a.dsk is not there: empty drive
    stop_card();
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive1"), "disk6a.dsk");
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive2"), "disk6b.dsk");
}

TEST_F(DriveConfigTest, EmptyKeyLeavesTheDriveEmptyAndIsWrittenBackEmpty) {
    write_file(dir / "disk6a.dsk", pattern_image(1));
    config("[twindrive]\nDrive1=\nDrive2=two.dsk\n");
    write_file(dir / "two.dsk", pattern_image(2));
    start_card();
    sw(kQ7L);
    EXPECT_EQ(sw(kQ6L), -1);
    sw(kDrive2);
    EXPECT_EQ(sw(kQ6L), 0xFF);
    stop_card();
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive1"), "");
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive2"), "two.dsk");
}

// 251 'n' plus ".dsk" makes 255 characters, the most ini_value's 256-byte buffer can return. The
// name must open and come back unchanged.
TEST_F(DriveConfigTest, LongestNameTheFileCanHoldIsKeptWhole) {
    std::string name(255 - 4, 'n');
    name += ".dsk";
    two_disks(name, "two.dsk");
    start_card();
    sw(kQ7L);
    EXPECT_EQ(sw(kQ6L), 0xFF);  // the image opened under its full name
    stop_card();
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive1"), name);
}

// Names from the file up to 259 characters are used whole, though profile
// values stop at 255; a longer one is refused whole and stays in the file.
TEST_F(DriveConfigTest, ConfiguredNamesLongerThanTheBufferAreRefusedAndKept) {
    // A folder in the name: a file name alone may have at most 255 bytes.
    std::string folder(200, 'f');
    // 200 + "/" + 54 + ".dsk" = 259 characters, the longest name the card accepts.
    std::string longest = folder + "/" + std::string(259 - 201 - 4, 'm') + ".dsk";
    // 200 + "/" + 95 + ".dsk" = 300 characters, past the 259 limit.
    std::string too_long = folder + "/" + std::string(300 - 201 - 4, 'n') + ".dsk";
    std::filesystem::create_directory(dir / folder);
    write_file(dir / longest, pattern_image(1));
    config("[twindrive]\nDrive1=" + too_long + "\nDrive2=" + longest + "\n");
    // Standard error is captured only around start_card, since that is where the refusal for
    // Drive1 is printed.
    testing::internal::CaptureStderr();
    start_card();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("drive 1: the name in Drive1 is longer than 259 characters"),
              std::string::npos)
        << errors;
    // Drive 1 was refused, so it is empty and answers -1. Drive 2 opened the 259-character name.
    sw(kQ7L);
    EXPECT_EQ(sw(kQ6L), -1);
    sw(kDrive2);
    EXPECT_EQ(sw(kQ6L), 0xFF);  // the 259-character name opened
    stop_card();
    // The whole text is searched instead of using ini_value, whose 256-byte buffer could return
    // neither name whole. The trailing "\n" proves neither value was cut.
    std::string ini = read_text(dir / "tessary.ini");
    EXPECT_NE(ini.find("Drive1=" + too_long + "\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Drive2=" + longest + "\n"), std::string::npos) << ini;
}

// Adds a FakeDialog that the tests drive by control number. Edit 1 and edit 5 hold the two drive
// names. Command 7 accepts and 8 cancels. Commands 3 and 6 browse for drive 1 and drive 2, as the
// tests below use them.
class DiskDialogTest : public CardTest {
protected:
    FakeDialog fake;
    void open() { fake.open(&kDiskDialog, disk_dialog_handler, nullptr); }
    // Reads a turn of the selected drive; the first data byte of image sector 0.
    int disk_seed_in(int drive) {
        sw(drive == 1 ? kDrive1 : kDrive2);
        sw(kQ7L);
        auto sectors = decode_stream(read_nibbles_for_test(387 * 17));
        if (sectors.size() != 16) return -1;
        // Tries seeds 0 to 9 against the first byte of physical sector 0 at track 0, so a disk
        // made with a higher seed, or read with its head on another track, gives -1. If two seeds
        // share that byte, the lower one wins.
        for (int seed = 0; seed < 10; ++seed)
            if (sectors[0].data[0] == pattern_byte(seed, 0, 0, 0)) return seed;
        return -1;
    }
};

// Only the template's data is checked: its name, caption, 348×86 size, exactly nine controls, and
// control 6 as the default "O&K" button.
TEST_F(DiskDialogTest, TemplateIsTheDiskDialog) {
    EXPECT_STREQ(kDiskDialog.name, "DLGDISKII");
    EXPECT_STREQ(kDiskDialog.caption, "Disk ][");
    EXPECT_EQ(kDiskDialog.width, 348);
    EXPECT_EQ(kDiskDialog.height, 86);
    ASSERT_EQ(kDiskDialog.control_count, 9);
    EXPECT_STREQ(kDiskDialog.controls[0].text, "Drive &1: ");
    EXPECT_STREQ(kDiskDialog.controls[3].text, "Drive &2:");
    EXPECT_EQ(kDiskDialog.controls[6].kind, ControlKind::DefaultButton);
    EXPECT_STREQ(kDiskDialog.controls[6].text, "O&K");
}

// Opening fills both edit boxes with the current image names and leaves the dialog running.
TEST_F(DiskDialogTest, OpensWithTheCurrentNames) {
    two_disks();
    start_card();
    open();
    EXPECT_EQ(fake.text(1), "one.dsk");
    EXPECT_EQ(fake.text(5), "two.dsk");
    EXPECT_FALSE(fake.ended());
}

// seek(0, 10) leaves the head on track 5 (half-track 10 / 2). After the swap, drive 1 reads
// three.dsk at track 5, so OK keeps the head position. Drive 2 is untouched, and the new name
// stays out of the file until stop_card.
TEST_F(DiskDialogTest, OkSwapsDisksAtOnceAndKeepsTheHeads) {
    two_disks();
    write_file(dir / "three.dsk", pattern_image(3));
    start_card();
    seek(0, 10);
    open();
    fake.type(1, "three.dsk");
    EXPECT_TRUE(fake.command(7));
    EXPECT_EQ(fake.result(), 0);
    EXPECT_TRUE(fake.messages.empty());
    sw(kDrive1);
    sw(kQ7L);
    auto sectors = decode_stream(read_nibbles_for_test(387 * 17));
    ASSERT_EQ(sectors.size(), 16u);
    EXPECT_EQ(sectors[0].track, 5);  // the head stayed on track 5
    EXPECT_EQ(sectors[0].data[0], pattern_byte(3, 5, 0, 0));
    EXPECT_EQ(disk_seed_in(2), 2);
    EXPECT_TRUE(fake.misuse.empty());
    // The new name reaches the file at shutdown only.
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive1"), "one.dsk");
    stop_card();
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive1"), "three.dsk");
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive2"), "two.dsk");
}

// one.dsk is rewritten with seed 4 while the dialog is open. Reading seed 4 after OK shows that an
// unchanged name is still closed and opened again.
TEST_F(DiskDialogTest, OkWithUnchangedNamesReopensBothImages) {
    two_disks();
    start_card();
    open();
    // Replace the file under the same name: a reopened drive reads the new one.
    write_file(dir / "one.dsk", pattern_image(4));
    EXPECT_TRUE(fake.command(7));
    EXPECT_EQ(disk_seed_in(1), 4);
    EXPECT_EQ(disk_seed_in(2), 2);
}

// Each pass sets up and stops its own card, so command 8 and kDialogCancel are checked from the
// same state. The typed names are thrown away in memory and in the file alike.
TEST_F(DiskDialogTest, CancelAndEscapeChangeNothing) {
    for (int command : {8, kDialogCancel}) {
        SCOPED_TRACE(command);
        two_disks();
        write_file(dir / "three.dsk", pattern_image(3));
        start_card();
        open();
        fake.type(1, "three.dsk");
        fake.type(5, "");
        EXPECT_TRUE(fake.command(command));
        EXPECT_EQ(disk_seed_in(1), 1);
        EXPECT_EQ(disk_seed_in(2), 2);
        stop_card();
        EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive1"), "one.dsk");
        EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive2"), "two.dsk");
    }
}

// Command 6 returns false, so the dialog stays open. The queued path fills edit 5, and the single
// file request is an open with must-exist flags and two filters. Drive 2 still holds disk 2 until
// command 7.
TEST_F(DiskDialogTest, BrowseFillsTheEditBoxOnly) {
    two_disks();
    write_file(dir / "three.dsk", pattern_image(3));
    start_card();
    open();
    fake.file_choices.push_back((dir / "three.dsk").string());
    EXPECT_FALSE(fake.command(6));
    EXPECT_EQ(fake.text(5), (dir / "three.dsk").string());
    ASSERT_EQ(fake.file_requests.size(), 1u);
    const FakeFileRequest &request = fake.file_requests[0];
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.flags, kPathMustExist | kFileMustExist);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_STREQ(request.filters[0].description,
                 "Disk Images (*.DSK, *.DO, *.PO, *.NIB, *.WOZ, *.2MG)");
    EXPECT_STREQ(request.filters[0].patterns, "*.DSK,*.DO,*.PO,*.NIB,*.WOZ,*.2MG");
    EXPECT_STREQ(request.filters[1].description, "All Files (*.*)");
    EXPECT_STREQ(request.filters[1].patterns, "*.*");
    EXPECT_EQ(disk_seed_in(2), 2);  // nothing opened before OK
    EXPECT_TRUE(fake.command(7));
    EXPECT_EQ(disk_seed_in(2), 3);
}

// A nullopt choice stands for a cancelled file dialog. Edit 1 keeps its text, and cancelling the
// disk dialog afterwards leaves drive 1 and the file as they were.
TEST_F(DiskDialogTest, BrowseThenCancelChangesNothing) {
    two_disks();
    start_card();
    open();
    fake.file_choices.push_back(std::nullopt);  // the file dialog is cancelled
    fake.command(3);
    EXPECT_EQ(fake.text(1), "one.dsk");
    EXPECT_TRUE(fake.command(8));
    EXPECT_EQ(disk_seed_in(1), 1);
    stop_card();
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive1"), "one.dsk");
}

// An emptied box asks for an empty drive on purpose, so no message is shown. Q6L gives -1, and
// Drive2 is written back as "".
TEST_F(DiskDialogTest, EmptiedEditBoxEmptiesTheDrive) {
    two_disks();
    start_card();
    open();
    fake.type(5, "");
    EXPECT_TRUE(fake.command(7));
    EXPECT_TRUE(fake.messages.empty());  // an empty drive was asked for
    sw(kDrive2);
    sw(kQ7L);
    EXPECT_EQ(sw(kQ6L), -1);
    stop_card();
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive2"), "");
}

// A name that cannot be opened still closes the old image: drive 1 reads nothing. One message
// naming the file is raised, with owned set. The unopenable name is still what goes into the file.
TEST_F(DiskDialogTest, NameThatCannotBeOpenedEmptiesTheDriveAndSaysSo) {
    two_disks();
    start_card();
    open();
    fake.type(1, "nowhere.dsk");
    EXPECT_TRUE(fake.command(7));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].caption, "Disk ][");
    EXPECT_NE(fake.messages[0].text.find("nowhere.dsk"), std::string::npos);
    EXPECT_TRUE(fake.messages[0].owned);
    EXPECT_EQ(disk_seed_in(1), -1);
    stop_card();
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive1"), "nowhere.dsk");
}

// For each edit box, a 300-character file name is refused. Command 7 returns false, one error
// message mentions 259, and the text stays in the box. Messages are cleared before cancelling so
// the next pass counts from zero.
TEST_F(DiskDialogTest, NamesLongerThan259CharactersAreRefusedWhole) {
    two_disks();
    start_card();
    for (int drive_edit : {1, 5}) {
        SCOPED_TRACE(drive_edit);
        open();
        std::string long_name = (dir / std::string(300, 'x')).string();
        fake.type(drive_edit, long_name);
        EXPECT_FALSE(fake.command(7));  // the dialog stays open
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.messages[0].icon, MessageIcon::Error);
        EXPECT_NE(fake.messages[0].text.find("259"), std::string::npos);
        EXPECT_EQ(fake.text(drive_edit), long_name);
        fake.messages.clear();
        EXPECT_TRUE(fake.command(8));
        EXPECT_EQ(disk_seed_in(1), 1);
        EXPECT_EQ(disk_seed_in(2), 2);
    }
    // Exactly 259 characters is a name like any other.
    open();
    std::string longest = dir.string() + "/";
    // Pads with 'y' so the full path is exactly 259 characters. For example, a 40-character
    // directory prefix with its "/" gets 219 'y's. This assumes the temporary directory's path is
    // shorter than 259.
    longest += std::string(259 - longest.size(), 'y');
    write_file(longest, pattern_image(5));
    fake.type(5, longest);
    EXPECT_TRUE(fake.command(7));
    EXPECT_EQ(disk_seed_in(2), 5);
    stop_card();
    EXPECT_EQ(ini_value(dir / "tessary.ini", "Drive1"), "one.dsk");
}

// Installed routes brindledisk_config's modal run through the fake. on_run types and accepts
// inside that run. runs records exactly one run, of kDiskDialog.
TEST_F(DiskDialogTest, ConfigRunsTheDialogModally) {
    two_disks();
    write_file(dir / "three.dsk", pattern_image(3));
    start_card();
    FakeDialog::Installed installed(fake);
    fake.on_run = [](FakeDialog &f) {
        f.type(5, "three.dsk");
        f.command(7);
    };
    EXPECT_EQ(brindledisk_config(), 0);
    ASSERT_EQ(fake.runs.size(), 1u);
    EXPECT_EQ(fake.runs[0], &kDiskDialog);
    EXPECT_EQ(disk_seed_in(2), 3);
    EXPECT_TRUE(fake.misuse.empty());
}

}  // namespace
}  // namespace spindle_test
