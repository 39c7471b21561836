// The firmware card through its exports, with ROM files of our own making in
// a temp dir, and its dialog driven through the shared fake dialog.
#include "firmware_card.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "card_test_files.h"

#ifdef BEDROCK_HAVE_DIALOG
#include "firmware_dialog.h"
#include "platform/dialog_fake.h"
#endif

namespace {

using card_test::read_file;
using card_test::write_file;

// The card's sixteen I/O addresses start here. A write to an even offset switches the ROM in, and
// a write to an odd one switches it out, as EvenOffsetsSwitchInOddOnesOut checks.
constexpr int kIo = 0xC0C0;  // slot 4

// Byte i of a test ROM: distinct from its neighbours and from zero.
std::vector<uint8_t> test_rom(uint8_t seed, std::size_t size = 12288) {
    std::vector<uint8_t> rom(size);
    // Without the i >> 8 term, i * 3 wraps every 256 bytes, so every page would hold the same
    // bytes and a read from the wrong page could still pass. With seed 7, byte 0 is 8, byte 1 is
    // 11 and byte 256 is 9 rather than 8.
    for (std::size_t i = 0; i < size; ++i)
        rom[i] = static_cast<uint8_t>(seed + i * 3 + (i >> 8) + 1);
    return rom;
}

// The test ROM is mapped from $D000, so its 12288 bytes cover $D000-$FFFF. For example, $FFFD
// reads rom[0x2FFD], index 12285.
int rom_byte(const std::vector<uint8_t> &rom, int address) { return rom[address - 0xD000]; }

class FirmwareCardTest : public ::testing::Test {
protected:
    // Every test starts with intbasic.rom holding seed-7 bytes, which is the file the card loads
    // when no RomFilename is given.
    void SetUp() override { write_file("intbasic.rom", rom); }
    void TearDown() override {
        // Only a successful start is paired with firmware_deinit. Starts that return -1 leave
        // started_ false and are not torn down.
        if (started_) firmware_deinit();
    }
    // Rewrites tessary.ini with just this [bedrock] section, so whatever an earlier stop wrote
    // back is dropped. It keeps init's standard output for tests that check the greeting.
    int start(const std::string &section_lines) {
        write_file("tessary.ini", "[bedrock]\n" + section_lines);
        testing::internal::CaptureStdout();
        int result = firmware_init();
        init_output = testing::internal::GetCapturedStdout();
        started_ = result == 0;
        return result;
    }
    void stop() {
        firmware_deinit();
        started_ = false;
    }
    card_test::TempWorkDir dir;
    std::vector<uint8_t> rom = test_rom(7);
    std::string init_output;
    bool started_ = false;
};

TEST_F(FirmwareCardTest, StartsSwitchedOutAndSaysWhichRom) {
    ASSERT_EQ(start(""), 0);
    EXPECT_EQ(init_output, "bedrock: Initialized with firmware file 'intbasic.rom'\n");
    for (int address : {0xD000, 0xE123, 0xF7FF, 0xF800, 0xFFFC, 0xFFFF})
        EXPECT_EQ(firmware_override_rd(address), -1) << std::hex << address;
}

TEST_F(FirmwareCardTest, EvenOffsetsSwitchInOddOnesOut) {
    ASSERT_EQ(start(""), 0);
    for (int offset = 0; offset < 16; ++offset) {
        firmware_write16(kIo + offset, 0);
        bool in = offset % 2 == 0;
        EXPECT_EQ(firmware_override_rd(0xD000), in ? rom_byte(rom, 0xD000) : -1) << offset;
        EXPECT_EQ(firmware_override_rd(0xFFFD), in ? rom_byte(rom, 0xFFFD) : -1) << offset;
        // Reads of the I/O range switch nothing.
        EXPECT_EQ(firmware_read16(kIo + 1 - offset % 2), -1);
        // The read above went to the address of the other parity, so if reads switched the card,
        // this check would see the opposite state.
        EXPECT_EQ(firmware_override_rd(0xD000), in ? rom_byte(rom, 0xD000) : -1) << offset;
    }
}

TEST_F(FirmwareCardTest, NeverClaimsBelowD000OrAnyWrite) {
    // With MonitorRom=On and the ROM switched in, the card claims the monitor area in both states.
    // Even so, nothing below $D000 and no write is taken, and the slot page and expansion area
    // read -1.
    ASSERT_EQ(start("MonitorRom=On\n"), 0);
    firmware_write16(kIo, 0);
    for (int address : {0x0000, 0x0801, 0xBFFF, 0xC0C0, 0xC400, 0xCFFF})
        EXPECT_EQ(firmware_override_rd(address), -1) << std::hex << address;
    for (int address : {0x0300, 0xD000, 0xFFFF}) EXPECT_EQ(firmware_override_wr(address, 1), -1);
    EXPECT_EQ(firmware_read256(0xC400), -1);
    EXPECT_EQ(firmware_read2048(0), -1);
}

TEST_F(FirmwareCardTest, MonitorAreaAutoOnAndOff) {
    struct Case {
        const char *setting;
        bool monitor_when_out;  // $F800-$FFFF from the card while switched out
        bool monitor_when_in;
    };
    // Matching ignores case, and "bogus" acts as Auto. Auto gives the monitor area only while
    // switched in, On gives it always and Off never.
    const Case cases[] = {
        {"Auto", false, true}, {"auto", false, true}, {"bogus", false, true}, {"On", true, true},
        {"ON", true, true},    {"Off", false, false}, {"off", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        ASSERT_EQ(start(std::string("MonitorRom=") + c.setting + "\n"), 0);
        for (bool in : {false, true}) {
            // Offset 0 switches in and offset 1 switches out, so each case checks both states in
            // turn.
            firmware_write16(kIo + (in ? 0 : 1), 0);
            bool from_card = in ? c.monitor_when_in : c.monitor_when_out;
            for (int address : {0xF800, 0xFFFC, 0xFFFD})
                EXPECT_EQ(firmware_override_rd(address), from_card ? rom_byte(rom, address) : -1)
                    << std::hex << address << (in ? " in" : " out");
            // Below the monitor area only the switch counts.
            EXPECT_EQ(firmware_override_rd(0xF7FF), in ? rom_byte(rom, 0xF7FF) : -1);
        }
        // Each case needs its own init, because its setting reaches the card only through the
        // tessary.ini that start writes.
        stop();
    }
}

TEST_F(FirmwareCardTest, ResetSwitchesOutUnlessToldNotTo) {
    struct Case {
        const char *lines;
        bool stays_in;
    };
    // A missing setting and "on" both switch the ROM out on reset, while "Off" and "no" keep it
    // in.
    const Case cases[] = {{"", false},
                          {"DisengageOnReset=on\n", false},
                          {"DisengageOnReset=Off\n", true},
                          {"DisengageOnReset=no\n", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_EQ(start(c.lines), 0);
        // Offset 2 is even, so this switches the ROM in before the reset.
        firmware_write16(kIo + 2, 0);
        firmware_reset();
        EXPECT_EQ(firmware_override_rd(0xD000), c.stays_in ? rom_byte(rom, 0xD000) : -1);
        stop();
    }
}

TEST_F(FirmwareCardTest, SettingsAreWrittenBackInTheirOwnWords) {
    write_file("other.rom", test_rom(1));
    // The values are given in other letter cases to check that deinit writes them back as Off and
    // On.
    ASSERT_EQ(start("DisengageOnReset=OFF\nMonitorRom=on\nRomFilename=other.rom\n"), 0);
    stop();
    std::string ini = read_file("tessary.ini");
    EXPECT_NE(ini.find("DisengageOnReset=Off"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MonitorRom=On"), std::string::npos) << ini;
    EXPECT_NE(ini.find("RomFilename=other.rom"), std::string::npos) << ini;

    // This start writes a fresh tessary.ini without DisengageOnReset, so the write-back shows the
    // defaults. An unknown MonitorRom becomes Auto and the missing key becomes On.
    ASSERT_EQ(start("MonitorRom=sideways\n"), 0);
    stop();
    ini = read_file("tessary.ini");
    EXPECT_NE(ini.find("MonitorRom=Auto"), std::string::npos) << ini;
    EXPECT_NE(ini.find("DisengageOnReset=On"), std::string::npos) << ini;
}

TEST_F(FirmwareCardTest, UnusableRomFilesStopTheCardWithTheReason) {
    std::filesystem::create_directory("folder.rom");
    // Under POSIX, a plain read-only open of a FIFO blocks until a writer appears, so this case
    // would hang the loop below if the card opened it that way.
    ASSERT_EQ(mkfifo("pipe.rom", 0600), 0);  // nobody writes to it: must not block
    struct Case {
        const char *name;
        const char *reason;
    };
    const Case cases[] = {
        {"missing.rom", "No such file or directory"},
        {"folder.rom", "is a directory"},
        {"pipe.rom", "is not a regular file"},
        {"/dev/zero", "is not a regular file"},  // endless bytes, no size
        {"", "No such file or directory"},       // present but empty
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        // Each failure returns -1 and prints one line on stderr, the name then the reason, with no
        // greeting. started_ stays false, so no deinit follows.
        EXPECT_EQ(start(std::string("RomFilename=") + c.name + "\n"), -1);
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, std::string(c.name) + ": " + c.reason + "\n");
        EXPECT_EQ(init_output, "");
    }
}

TEST_F(FirmwareCardTest, RomsOfOtherSizesLoadWhatTheyHaveWithAWarning) {
    std::vector<uint8_t> full = test_rom(9);
    write_file("full.rom", full);
    // Loading full.rom first fills the card's buffer. The later short cases depend on this, since
    // the buffer survives stop and start.
    ASSERT_EQ(start("RomFilename=full.rom\n"), 0);
    stop();
    // The card's buffer keeps what the shorter file does not supply.
    std::vector<uint8_t> half(full.begin(), full.begin() + 6144);
    // Reversed, half[0] is full[6143] rather than full[0], so the first byte shows whether the
    // half file was read at all.
    std::reverse(half.begin(), half.end());
    write_file("half.rom", half);
    write_file("empty.rom", "");
    std::vector<uint8_t> longer = test_rom(21, 12289);
    write_file("longer.rom", longer);
    write_file("locked.rom", rom);
    dir.make_read_only("locked.rom");  // reading needs no more
    struct Case {
        const char *name;
        const char *warning;  // "": none
        int first_byte;
        int last_byte;
    };
    // Case order matters. half.rom overwrites only the first 6144 bytes, so $FFFF keeps
    // full.back(). empty.rom then reads nothing, so $D000 still holds half[0]. longer.rom loads
    // just its first 12288 bytes, so $FFFF is longer[12287].
    const Case cases[] = {
        {"half.rom", "6144 bytes, not 12288", half[0], full.back()},
        {"empty.rom", "0 bytes, not 12288", half[0], full.back()},
        {"longer.rom", "12289 bytes, not 12288", longer[0], longer[12287]},
        {"locked.rom", "", rom[0], rom.back()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        ASSERT_EQ(start(std::string("RomFilename=") + c.name + "\n"), 0);
        std::string errors = testing::internal::GetCapturedStderr();
        // A size mismatch warns on exactly one line that names the file and both sizes, but the
        // card still starts.
        if (*c.warning) {
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            EXPECT_NE(errors.find(c.name), std::string::npos) << errors;
            EXPECT_NE(errors.find(c.warning), std::string::npos) << errors;
        } else {
            EXPECT_EQ(errors, "");
        }
        firmware_write16(kIo, 0);
        EXPECT_EQ(firmware_override_rd(0xD000), c.first_byte);
        EXPECT_EQ(firmware_override_rd(0xFFFF), c.last_byte);
        stop();
    }
}

#ifdef BEDROCK_HAVE_DIALOG

// fake is declared before installed, so it is built first and destroyed last. This means installed
// refers to a live fake throughout each test.
class FirmwareDialogTest : public FirmwareCardTest {
protected:
    FakeDialog fake;
    FakeDialog::Installed installed{fake};
};

TEST_F(FirmwareDialogTest, OpensWithTheCurrentSettings) {
    ASSERT_EQ(start("DisengageOnReset=Off\nMonitorRom=Off\n"), 0);
    // on_run plays the user while firmware_config runs the dialog. The settings from start must
    // show in the controls, with only the Off radio checked.
    fake.on_run = [](FakeDialog &f) {
        EXPECT_FALSE(f.checked(bedrock::kDisengageBox));
        EXPECT_FALSE(f.checked(bedrock::kAutoRadio));
        EXPECT_FALSE(f.checked(bedrock::kOnRadio));
        EXPECT_TRUE(f.checked(bedrock::kOffRadio));
        EXPECT_EQ(f.text(bedrock::kRomEdit), "intbasic.rom");
        f.command(kDialogCancel);
    };
    EXPECT_EQ(firmware_config(), kDialogCancel);
    ASSERT_EQ(fake.runs.size(), 1u);
    EXPECT_STREQ(fake.runs[0]->name, "DLGFWCARD");
    EXPECT_STREQ(fake.runs[0]->caption, "Firmware Card");
    EXPECT_TRUE(fake.misuse.empty());
}

TEST_F(FirmwareDialogTest, OkTakesTheNewRomAndSettings) {
    ASSERT_EQ(start(""), 0);
    std::vector<uint8_t> other = test_rom(99);
    write_file("other.rom", other);
    // The ROM is switched in before the dialog to check that OK swaps the ROM bytes without
    // changing the switch.
    firmware_write16(kIo, 0);
    fake.on_run = [](FakeDialog &f) {
        // The disengage box starts checked under the default setting, so clicking clears it. That
        // is why the reset below leaves the ROM in.
        f.click(bedrock::kDisengageBox);
        f.click(bedrock::kOnRadio);
        f.type(bedrock::kRomEdit, "other.rom");
        EXPECT_TRUE(f.command(bedrock::kOkButton));
    };
    EXPECT_EQ(firmware_config(), bedrock::kDialogOk);
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_EQ(firmware_override_rd(0xD000), rom_byte(other, 0xD000));  // still switched in
    firmware_reset();                                                  // no longer switched out
    EXPECT_EQ(firmware_override_rd(0xD000), rom_byte(other, 0xD000));
    // Offset 1 switches the ROM out, yet $FFFC still comes from the card because the monitor radio
    // is now On.
    firmware_write16(kIo + 1, 0);
    EXPECT_EQ(firmware_override_rd(0xFFFC), rom_byte(other, 0xFFFC));  // monitor On
    stop();
    std::string ini = read_file("tessary.ini");
    EXPECT_NE(ini.find("RomFilename=other.rom"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MonitorRom=On"), std::string::npos) << ini;
}

TEST_F(FirmwareDialogTest, RefusedFilesKeepTheDialogOpenButSwitchesCount) {
    ASSERT_EQ(start(""), 0);
    write_file("short.rom", test_rom(3, 100));
    std::filesystem::create_directory("folder.rom");
    ASSERT_EQ(mkfifo("pipe.rom", 0600), 0);
    // A 100-byte file only warns at init but is refused here, and a name of 260 characters is over
    // the 259 the dialog accepts.
    std::string too_long(260, 'r');
    struct Case {
        std::string name;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing.rom",
         "The file 'missing.rom' could not be opened:\n\nNo such file or directory ($0002)"},
        {"folder.rom", "The file 'folder.rom' could not be opened:\n\nis a directory ($0015)"},
        {"pipe.rom", "The file 'pipe.rom' could not be opened:\n\nis not a regular file ($0016)"},
        {"/dev/zero", "The file '/dev/zero' could not be opened:\n\nis not a regular file ($0016)"},
        {"short.rom", "The size of the file 'short.rom' does not match the ROM capacity."},
        {too_long, "The file name is longer than 259 characters."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake.messages.clear();
        // Each run picks Off, then tries an OK that must fail and leave the dialog open, then
        // cancels. So firmware_config returns kDialogCancel with exactly one owned warning box.
        fake.on_run = [&](FakeDialog &f) {
            f.click(bedrock::kOffRadio);
            f.type(bedrock::kRomEdit, c.name);
            EXPECT_FALSE(f.command(bedrock::kOkButton));
            f.command(bedrock::kCancelButton);
        };
        EXPECT_EQ(firmware_config(), kDialogCancel);
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.messages[0].caption, "Firmware Card");
        EXPECT_EQ(fake.messages[0].text, c.message);
        EXPECT_EQ(fake.messages[0].icon, MessageIcon::Warning);
        EXPECT_TRUE(fake.messages[0].owned);
    }
    // The radio button counted though every OK was refused.
    firmware_write16(kIo, 0);
    // With the ROM switched in, -1 at $FFFC can only come from MonitorRom=Off. The file name, by
    // contrast, stays intbasic.rom.
    EXPECT_EQ(firmware_override_rd(0xFFFC), -1);
    stop();
    EXPECT_NE(read_file("tessary.ini").find("RomFilename=intbasic.rom"), std::string::npos);
}

TEST_F(FirmwareDialogTest, ClosingReadsTheConfiguredRomAgain) {
    ASSERT_EQ(start(""), 0);
    std::vector<uint8_t> changed = test_rom(50);
    // The file changes on disk after init. The dialog is cancelled without touching anything, yet
    // the card reads the file again on closing.
    write_file("intbasic.rom", changed);
    fake.on_run = [](FakeDialog &f) { f.command(kDialogCancel); };
    firmware_config();
    firmware_write16(kIo, 0);
    EXPECT_EQ(firmware_override_rd(0xD000), rom_byte(changed, 0xD000));
}

TEST_F(FirmwareDialogTest, AVanishedRomKeepsTheOldBytesAndTheMachineRunning) {
    ASSERT_EQ(start(""), 0);
    // With the configured file gone, closing the dialog reports an unowned error naming the file.
    // The bytes loaded at start stay in use, as the read at $E000 shows.
    std::remove("intbasic.rom");
    fake.on_run = [](FakeDialog &f) { f.command(bedrock::kCancelButton); };
    EXPECT_EQ(firmware_config(), kDialogCancel);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].caption, "Firmware Card");
    EXPECT_FALSE(fake.messages[0].owned);
    EXPECT_EQ(fake.messages[0].icon, MessageIcon::Error);
    EXPECT_NE(fake.messages[0].text.find("'RomFilename' data inconsistency"), std::string::npos);
    EXPECT_NE(fake.messages[0].text.find("intbasic.rom"), std::string::npos);
    firmware_write16(kIo, 0);
    EXPECT_EQ(firmware_override_rd(0xE000), rom_byte(rom, 0xE000));
}

TEST_F(FirmwareDialogTest, BrowseAsksForAnExistingRomFile) {
    ASSERT_EQ(start(""), 0);
    std::string chosen = dir.path("picked.rom");
    // The fake chooser returns this path, which Browse must copy into the edit box.
    fake.file_choices.push_back(chosen);
    fake.on_run = [&](FakeDialog &f) {
        f.command(bedrock::kBrowseButton);
        EXPECT_EQ(f.text(bedrock::kRomEdit), chosen);
        f.command(kDialogCancel);
    };
    firmware_config();
    ASSERT_EQ(fake.file_requests.size(), 1u);
    const FakeFileRequest &request = fake.file_requests[0];
    EXPECT_FALSE(request.save);
    // The request is an open rather than a save, for a file that must already exist, with a
    // ROM/BIN filter followed by an all-files one.
    EXPECT_EQ(request.flags, kPathMustExist | kFileMustExist);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_STREQ(request.filters[0].description, "ROM Files (*.ROM, *.BIN)");
    EXPECT_STREQ(request.filters[0].patterns, "*.ROM,*.BIN");
    EXPECT_STREQ(request.filters[1].patterns, "*.*");
    // 260 is one more than the 259-character name limit that the OK check enforces.
    EXPECT_EQ(request.path_size, 260u);
}

#endif  // BEDROCK_HAVE_DIALOG

}  // namespace
