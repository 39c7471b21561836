// The mass storage card through its exports, with the host's memwrite and
// memread faked by a flat 64K memory, on real image files in a temp dir.
#include "mass_storage.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "card_test_files.h"

namespace {

using card_test::file_size;
using card_test::read_file;
using card_test::write_file;

// A flat 64K memory that both fakes share. Because it is global, SetUp zeroes it before every
// test.
std::array<uint8_t, 0x10000> memory;
// Counts fake_memwrite calls. Tests use it to tell "the card touched no memory" (0) from "it
// copied exactly one block" (512).
int memory_writes;

// The address is masked to 16 bits, so a buffer that runs past $FFFF continues at $0000; for
// example, $10005 lands at $0005.
void fake_memwrite(int address, int value) {
    memory[address & 0xFFFF] = static_cast<uint8_t>(value);
    ++memory_writes;
}
int fake_memread(int address) { return memory[address & 0xFFFF]; }

constexpr int kIo = 0xC0F0;  // slot 7
// 143360 bytes is 280 whole 512-byte blocks.
constexpr long kFloppySize = 143360;
// 33553920 bytes is 65535 * 512, the size to which FORMAT grows an image.
constexpr long kFormattedSize = 33553920;

// Byte i gets (i/512)*7 + i%251, cut to a byte. The block term makes blocks differ from one
// another, and 251 keeps bytes varying within a block; for example, byte 600 is in block 1 with
// 600%251 = 98, so it holds 105.
std::vector<uint8_t> numbered_blocks(int blocks) {
    std::vector<uint8_t> image(static_cast<size_t>(blocks) * 512);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>((i / 512) * 7 + i % 251);
    return image;
}

class MassStorageTest : public ::testing::Test {
protected:
    // The globals outlive each test, so memory and the write count are reset here.
    void SetUp() override {
        memory.fill(0);
        memory_writes = 0;
    }
    // massstor_deinit runs only if a start() was not already matched by stop(), so the card is
    // never shut down twice.
    void TearDown() override {
        if (started_) massstor_deinit();
    }
    // Starts the card with the given [cistern] lines in tessary.ini.
    void start(const std::string &section_lines) {
        // The settings file is written into the temp dir before init reads it. Init must ask for
        // DMA before the fakes are handed over with massstor_dmainit.
        write_file("tessary.ini", "[cistern]\n" + section_lines);
        ASSERT_EQ(massstor_init(), TESSARY_WANTS_DMA);
        massstor_dmainit(fake_memwrite, fake_memread);
        started_ = true;
    }
    void stop() {
        massstor_deinit();
        started_ = false;
    }
    // Offsets as these tests use them: 0 is the command, 1 the unit, 2 and 3 the buffer address
    // low and high, 4 and 5 the block low and high, 6 a plain register, and 7 the error from the
    // last command.
    static void reg(int offset, int value) { massstor_write16(kIo + offset, value); }
    static int reg(int offset) { return massstor_read16(kIo + offset); }
    // The unit is written first because each unit keeps its own block register, so the block bytes
    // must go to the unit just chosen.
    static void select(int unit, int block, int buffer) {
        reg(1, unit);
        reg(2, buffer & 0xFF);
        reg(3, buffer >> 8);
        reg(4, block & 0xFF);
        reg(5, block >> 8);
    }
    // Writing the code runs the command at once. The returned error is 0 on success.
    static int command(int code) {
        reg(0, code);
        return reg(7);
    }
    // Runs command 0 (STATUS) on the unit and reads the block count it leaves in registers 4 and
    // 5; for example, an image of 280 blocks gives 280.
    static int status_blocks(int unit) {
        reg(1, unit);
        EXPECT_EQ(command(0), 0);
        return reg(4) | reg(5) << 8;
    }

    card_test::TempWorkDir dir;
    bool started_ = false;
};

// The slot ROM page is compared with a fixed table. Offsets $C3 and above are zero except $FE and
// $FF.
TEST(MassStorageSlotRom, AssemblesToThePublishedBytes) {
    static const uint8_t expected[0xC3] = {
        0xA2, 0x20, 0xA0, 0x00, 0xA2, 0x03, 0xA2, 0x3C, 0x08, 0x78, 0x20, 0x58, 0xFF, 0xBA, 0xBD, 0x00,
        0x01, 0x28, 0xAA, 0x0A, 0x0A, 0x0A, 0x0A, 0x85, 0x2B, 0x85, 0x43, 0xA9, 0x01, 0x85, 0x42, 0xA9,
        0x00, 0x85, 0x44, 0xA9, 0x08, 0x85, 0x45, 0xA9, 0x00, 0x85, 0x46, 0x85, 0x47, 0x8A, 0x48, 0xA9,
        0x37, 0x48, 0x8A, 0x48, 0xA9, 0x3C, 0x48, 0x60, 0xA6, 0x2B, 0x4C, 0x01, 0x08, 0xA5, 0xFF, 0x48,
        0xA9, 0x60, 0x85, 0xFF, 0x08, 0x78, 0x20, 0xFF, 0x00, 0xBA, 0xBD, 0x00, 0x01, 0x28, 0x0A, 0x0A,
        0x0A, 0x0A, 0xAA, 0xA9, 0x00, 0x9D, 0x81, 0xC0, 0xA5, 0x43, 0x29, 0x70, 0x85, 0xFF, 0xE4, 0xFF,
        0xF0, 0x21, 0xE0, 0x50, 0xF0, 0x0B, 0xE0, 0x60, 0xF0, 0x0D, 0x68, 0x85, 0xFF, 0x38, 0xA9, 0x28,
        0x60, 0xC9, 0x10, 0xD0, 0xF5, 0xF0, 0x04, 0xC9, 0x20, 0xD0, 0xEF, 0xBD, 0x81, 0xC0, 0x09, 0x02,
        0x9D, 0x81, 0xC0, 0xA5, 0x43, 0x0A, 0x90, 0x08, 0xA9, 0x01, 0x1D, 0x81, 0xC0, 0x9D, 0x81, 0xC0,
        0xA5, 0x44, 0x9D, 0x82, 0xC0, 0xA5, 0x45, 0x9D, 0x83, 0xC0, 0xA5, 0x46, 0x9D, 0x84, 0xC0, 0xA5,
        0x47, 0x9D, 0x85, 0xC0, 0xA5, 0x42, 0x9D, 0x80, 0xC0, 0x68, 0x85, 0xFF, 0x18, 0xBD, 0x87, 0xC0,
        0xD0, 0x0F, 0xA5, 0x42, 0xD0, 0x08, 0xBD, 0x85, 0xC0, 0xA8, 0xBD, 0x84, 0xC0, 0xAA, 0xA9, 0x00,
        0x60, 0x38, 0x60,
    };
    for (int offset = 0; offset < 0x100; ++offset) {
        int want = offset < 0xC3 ? expected[offset] : offset == 0xFE ? 0x9F : offset == 0xFF ? 0x3D : 0;
        // Every slot sees the same page; only the low byte of the address counts.
        EXPECT_EQ(massstor_read256(0xC500 + offset), want) << "offset " << offset;
        // The same offset is read through a second slot's page, which must answer alike.
        EXPECT_EQ(massstor_read256(0xC700 + offset), want) << "offset " << offset;
    }
}

TEST_F(MassStorageTest, RegistersReadBackAndUnusedOffsetsGiveFF) {
    start("");
    select(1, 0x1234, 0xBEEF);
    reg(6, 0x5A);
    EXPECT_EQ(reg(1), 1);
    EXPECT_EQ(reg(2), 0xEF);
    EXPECT_EQ(reg(3), 0xBE);
    EXPECT_EQ(reg(4), 0x34);
    EXPECT_EQ(reg(5), 0x12);
    EXPECT_EQ(reg(6), 0x5A);
    // The command register and offsets 8 to 15 read as $FF. Only offsets 1 to 7 read back values.
    for (int offset : {0, 8, 9, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(reg(offset), 0xFF) << offset;
    // Each unit keeps its own block register.
    reg(1, 0);
    // Unit 0's block register still reads 0, although unit 1's was set to $1234.
    EXPECT_EQ(reg(4) | reg(5) << 8, 0);
}

TEST_F(MassStorageTest, AnyRegisterWriteClearsTheError) {
    start("");
    // For each of the 16 offsets, a READ on unit 3 first sets error $28, and then a single write
    // to that offset must clear it.
    for (int offset = 0; offset < 16; ++offset) {
        select(3, 0, 0x2000);
        ASSERT_EQ(command(1), 0x28);
        EXPECT_EQ(reg(7), 0x28);  // reading does not clear it
        // Command 9 does nothing but still clears the error like any write.
        int value = offset == 0 ? 9 : offset == 1 ? 3 : 0;
        reg(offset, value);
        EXPECT_EQ(reg(7), 0) << "offset " << offset;
    }
}

TEST_F(MassStorageTest, StatusReportsBlocksOr65535) {
    write_file("empty.hdv", "");
    write_file("floppy.hdv", std::vector<uint8_t>(kFloppySize, 0xE5));
    write_file("odd.hdv", std::vector<uint8_t>(1000, 1));
    struct Case {
        const char *drive1;
        int blocks;
    };
    // A missing or empty image gives 65535. The 1000-byte image counts 1000/512 = 1 block.
    const Case cases[] = {
        {"missing.hdv", 65535},
        {"empty.hdv", 65535},
        {"floppy.hdv", 280},
        {"odd.hdv", 1},  // whole blocks only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drive1);
        // Each case starts and stops the card, so every init reads a fresh Drive1 line.
        start(std::string("Drive1=") + c.drive1 + "\nDrive2=missing.hdv\n");
        EXPECT_EQ(status_blocks(0), c.blocks);
        EXPECT_EQ(status_blocks(2), 65535);  // mirrored units never have an image
        EXPECT_EQ(status_blocks(3), 65535);
        stop();
    }
}

TEST_F(MassStorageTest, UnitNumbersAboveThreeAreNoDevice) {
    write_file("a.hdv", numbered_blocks(4));
    start("Drive1=a.hdv\n");
    for (int code : {0, 1, 2, 3}) {
        select(4, 0, 0x2000);
        EXPECT_EQ(command(code), 0x28) << "command " << code;
    }
    // Unit $FF must also answer $28, not just the first number past 3.
    select(0xFF, 0, 0x2000);
    EXPECT_EQ(command(1), 0x28);
    // No memory writes and an unchanged size of 2048 bytes show that no command reached drive 1's
    // image.
    EXPECT_EQ(memory_writes, 0);
    EXPECT_EQ(file_size("a.hdv"), 4 * 512);
}

TEST_F(MassStorageTest, ReadCopiesTheBlockThroughMemwrite) {
    std::vector<uint8_t> image = numbered_blocks(8);
    write_file("a.hdv", image);
    start("Drive1=a.hdv\n");
    // Block 5 goes to $0800, copied as one memwrite per byte.
    select(0, 5, 0x0800);
    ASSERT_EQ(command(1), 0);
    EXPECT_EQ(0, std::memcmp(&memory[0x0800], &image[5 * 512], 512));
    EXPECT_EQ(memory_writes, 512);
}

TEST_F(MassStorageTest, ReadWrapsTheBufferAroundTheTopOfMemory) {
    std::vector<uint8_t> image = numbered_blocks(2);
    write_file("a.hdv", image);
    start("Drive1=a.hdv\n");
    // Block 1 at $FF00: its first 256 bytes fill $FF00 to $FFFF, and bytes 768 to 1023 of the
    // image land at $0000 to $00FF.
    select(0, 1, 0xFF00);
    ASSERT_EQ(command(1), 0);
    EXPECT_EQ(0, std::memcmp(&memory[0xFF00], &image[512], 256));
    EXPECT_EQ(0, std::memcmp(&memory[0x0000], &image[768], 256));
}

TEST_F(MassStorageTest, ReadPastTheEndKeepsTheBufferWithoutError) {
    std::vector<uint8_t> image = numbered_blocks(2);
    // The image is 1124 bytes, so block 2 has only 100 bytes in the file.
    image.resize(2 * 512 + 100);  // block 2 is cut short
    write_file("a.hdv", image);
    start("Drive1=a.hdv\n");
    select(0, 1, 0x2000);
    ASSERT_EQ(command(1), 0);
    // Only the low block byte changes here, so the block number is 2. The READ copies 100 bytes,
    // and the rest of the buffer keeps block 1's bytes 612 to 1023.
    reg(4, 2);
    ASSERT_EQ(command(1), 0);
    EXPECT_EQ(0, std::memcmp(&memory[0x2000], &image[1024], 100));
    EXPECT_EQ(0, std::memcmp(&memory[0x2000 + 100], &image[512 + 100], 412));
    // Block 40 lies wholly past the end. It still answers 0 and leaves the buffer's tail as it
    // was.
    reg(4, 40);
    EXPECT_EQ(command(1), 0);
    EXPECT_EQ(0, std::memcmp(&memory[0x2000 + 100], &image[512 + 100], 412));
}

TEST_F(MassStorageTest, RepeatedReadUsesTheBufferUntilTheBlockIsWritten) {
    write_file("a.hdv", numbered_blocks(2));
    start("Drive1=a.hdv\n");
    select(0, 0, 0x2000);
    ASSERT_EQ(command(1), 0);
    uint8_t first = memory[0x2000];
    // The file gets new bytes while the block register stays unchanged, so the second READ gives
    // the old first byte without going to the file again.
    write_file("a.hdv", std::vector<uint8_t>(1024, 0x77));  // same inode, new bytes
    ASSERT_EQ(command(1), 0);
    EXPECT_EQ(memory[0x2000], first);
    uint8_t fill = 0x77;
    // Writing either block register, even with the same value, makes the next READ go to the file.
    // The file is refilled each round, so the second round expects $78.
    for (int block_register : {4, 5}) {
        reg(block_register, 0);  // same block number, but the buffer is stale now
        ASSERT_EQ(command(1), 0);
        EXPECT_EQ(memory[0x2000], fill) << "register " << block_register;
        write_file("a.hdv", std::vector<uint8_t>(1024, ++fill));
    }
}

TEST_F(MassStorageTest, ReadOnAUnitWithoutImageIsNoDevice) {
    start("Drive1=missing.hdv\n");
    select(0, 0, 0x2000);
    EXPECT_EQ(command(1), 0x28);
    EXPECT_EQ(memory_writes, 0);
    // Writing register 6 clears the $28 error, as any register write does.
    reg(6, 0);
    EXPECT_EQ(reg(7), 0);
}

TEST_F(MassStorageTest, WriteReachesTheFileBeforeTheCommandReturns) {
    write_file("a.hdv", numbered_blocks(4));
    start("Drive1=a.hdv\n");
    // The buffer holds 255 - i%256, so its first two bytes are 255 and 254, the values the READ
    // below must give back.
    for (int i = 0; i < 512; ++i) memory[0x3000 + i] = static_cast<uint8_t>(255 - i % 256);
    select(0, 2, 0x3000);
    ASSERT_EQ(command(2), 0);
    std::string on_disk = read_file("a.hdv");
    ASSERT_EQ(on_disk.size(), 4u * 512);
    EXPECT_EQ(0, std::memcmp(on_disk.data() + 1024, &memory[0x3000], 512));
    // The buffer now holds the block just written; a READ gives it back.
    std::memset(&memory[0x3000], 0, 512);
    ASSERT_EQ(command(1), 0);
    EXPECT_EQ(memory[0x3000], 255);
    EXPECT_EQ(memory[0x3001], 254);
}

TEST_F(MassStorageTest, WriteBeyondTheEndExtendsTheImage) {
    write_file("a.hdv", numbered_blocks(1));
    start("Drive1=a.hdv\n");
    memory[0x4000] = 0xAB;
    select(0, 3, 0x4000);
    // Writing block 3 of a one-block image grows the file to 4 * 512 bytes.
    ASSERT_EQ(command(2), 0);
    EXPECT_EQ(file_size("a.hdv"), 4 * 512);
    EXPECT_EQ(status_blocks(0), 1);  // the recorded size stays as opened
}

TEST_F(MassStorageTest, WriteFailuresAnswer27AndMissingImages28) {
    start("Drive1=/dev/full\nDrive2=missing.hdv\n");
    select(0, 0, 0x2000);
    EXPECT_EQ(command(2), 0x27);
    select(1, 0, 0x2000);
    EXPECT_EQ(command(2), 0x28);
    EXPECT_FALSE(card_test::exists("missing.hdv"));
}

TEST_F(MassStorageTest, FormatGrowsTheImageAndKeepsItsContent) {
    std::vector<uint8_t> image = numbered_blocks(800);
    write_file("a.hdv", image);
    start("Drive1=a.hdv\n");
    EXPECT_EQ(status_blocks(0), 800);
    select(0, 0, 0x2000);
    ASSERT_EQ(command(3), 0);
    // 800 blocks grow to the full 65535-block size. The first 800 * 512 = 409600 bytes must be
    // unchanged.
    EXPECT_EQ(file_size("a.hdv"), kFormattedSize);
    EXPECT_EQ(status_blocks(0), 65535);
    std::string on_disk = read_file("a.hdv");
    EXPECT_EQ(0, std::memcmp(on_disk.data(), image.data(), image.size()));
}

TEST_F(MassStorageTest, FormatOnAFullSizeImageChangesNoByte) {
    std::vector<uint8_t> image(kFormattedSize, 0);
    image.back() = 0x42;
    write_file("big.hdv", image);
    start("Drive1=big.hdv\n");
    memory[0x2000] = 0x99;
    select(0, 0, 0x2000);
    // The WRITE leaves $99 in the unit's buffer. The last byte staying $42 shows FORMAT did not
    // rewrite the image with that buffer.
    ASSERT_EQ(command(2), 0);  // the unit's buffer now starts with $99
    ASSERT_EQ(command(3), 0);
    std::string on_disk = read_file("big.hdv");
    EXPECT_EQ(static_cast<uint8_t>(on_disk.back()), 0x42);
}

TEST_F(MassStorageTest, FormatFailuresAreReported) {
    start("Drive1=/dev/full\nDrive2=missing.hdv\n");
    select(0, 0, 0x2000);
    EXPECT_EQ(command(3), 0x27);
    select(1, 0, 0x2000);
    EXPECT_EQ(command(3), 0x28);
    // After the failed FORMAT on the missing image, the unit still has no image.
    EXPECT_EQ(status_blocks(1), 65535);
}

TEST_F(MassStorageTest, SecondDriveAndMirroredUnits) {
    write_file("a.hdv", numbered_blocks(3));
    write_file("b.hdv", std::vector<uint8_t>(512 * 5, 0xBB));
    start("Drive1=a.hdv\nDrive2=b.hdv\n");
    EXPECT_EQ(status_blocks(0), 3);
    EXPECT_EQ(status_blocks(1), 5);
    // Unit 1 is Drive2, so block 4 of b.hdv comes back as $BB.
    select(1, 4, 0x2000);
    ASSERT_EQ(command(1), 0);
    EXPECT_EQ(memory[0x2000], 0xBB);
    // Units 2 and 3 have no image, so both READ and WRITE answer $28.
    for (int unit : {2, 3}) {
        select(unit, 0, 0x2000);
        EXPECT_EQ(command(1), 0x28) << unit;
        EXPECT_EQ(command(2), 0x28) << unit;
    }
}

TEST_F(MassStorageTest, ResetKeepsRegistersAndBuffers) {
    write_file("a.hdv", numbered_blocks(2));
    start("Drive1=a.hdv\n");
    select(0, 1, 0x2345);
    ASSERT_EQ(command(1), 0);
    massstor_reset();
    // After reset, the buffer address $2345 and block 1 read back as they were set.
    EXPECT_EQ(reg(2) | reg(3) << 8, 0x2345);
    EXPECT_EQ(reg(4), 1);
}

TEST_F(MassStorageTest, ShutdownDeletesOnlyImagesThatStayedEmpty) {
    for (const char *name : {"untouched.hdv", "written.hdv", "formatted.hdv"})
        write_file(name, "");
    write_file("full.hdv", numbered_blocks(1));
    struct Case {
        const char *name;
        int command;  // -1: none
        bool kept;
    };
    const Case cases[] = {
        {"untouched.hdv", -1, false},
        {"untouched.hdv", 1, false},  // a READ on an empty image leaves it empty
        {"written.hdv", 2, true},
        {"formatted.hdv", 3, true},
        {"full.hdv", -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " command " + std::to_string(c.command));
        // An earlier case may have deleted the empty file, so it is made again before each start.
        if (!card_test::exists(c.name)) write_file(c.name, "");
        start(std::string("Drive1=") + c.name + "\n");
        select(0, 0, 0x2000);
        // The command's error is ignored. Only whether the file survives stop() is checked.
        if (c.command >= 0) command(c.command);
        stop();
        EXPECT_EQ(card_test::exists(c.name), c.kept);
    }
}

TEST_F(MassStorageTest, ShutdownWritesBothNamesBack) {
    // The settings file has no [cistern] section. Shutdown must add the default names and keep the
    // existing line.
    write_file("tessary.ini", "[System]\nCPU=cpu65c02\n");
    ASSERT_EQ(massstor_init(), TESSARY_WANTS_DMA);
    massstor_deinit();
    std::string ini = read_file("tessary.ini");
    EXPECT_NE(ini.find("CPU=cpu65c02"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Drive1=disk7a.hdv"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Drive2=disk7b.hdv"), std::string::npos) << ini;
    EXPECT_FALSE(card_test::exists("disk7a.hdv"));  // defaults are never created
}

TEST_F(MassStorageTest, NamesLongerThan79AreRefusedAndKept) {
    std::string long_name(80, 'x');
    write_file(long_name, numbered_blocks(2));
    testing::internal::CaptureStderr();
    start("Drive1=" + long_name + "\nDrive2=b.hdv\n");
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Drive1"), std::string::npos) << errors;
    EXPECT_NE(errors.find("79"), std::string::npos) << errors;
    // Refusing the 80-character name gives exactly one line on standard error, naming Drive1 and
    // the limit.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    select(0, 0, 0x2000);
    EXPECT_EQ(command(1), 0x28);
    stop();
    // The refused name is still written back unchanged into the settings file.
    EXPECT_NE(read_file("tessary.ini").find("Drive1=" + long_name), std::string::npos);

    // A 79-character name is the longest accepted, and its two blocks are seen.
    std::string longest(79, 'y');
    write_file(longest, numbered_blocks(2));
    start("Drive1=" + longest + "\n");
    EXPECT_EQ(status_blocks(0), 2);
}

TEST_F(MassStorageTest, UnusableImagesLeaveTheUnitEmpty) {
    write_file("locked.hdv", numbered_blocks(2));
    bool locked = dir.make_read_only("locked.hdv");
    std::filesystem::create_directory("folder.hdv");
    // The three names are a folder, a read-only file and an empty name. Each one leaves the unit
    // empty without a word on standard error. The read-only case is skipped if the file could not
    // be made read-only.
    for (const char *name : {"folder.hdv", "locked.hdv", ""}) {
        if (std::string(name) == "locked.hdv" && !locked) continue;
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        start(std::string("Drive1=") + name + "\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(status_blocks(0), 65535);
        select(0, 0, 0x2000);
        EXPECT_EQ(command(1), 0x28);
        EXPECT_EQ(command(2), 0x28);
        stop();
    }
    // Neither the folder nor the locked file was changed by trying to use them.
    EXPECT_TRUE(std::filesystem::is_directory("folder.hdv"));
    EXPECT_EQ(file_size("locked.hdv"), 1024);
}

TEST_F(MassStorageTest, ASettingsFileThatCannotBeWrittenIsReportedAndKept) {
    write_file("a.hdv", numbered_blocks(2));
    write_file("tessary.ini", "[cistern]\nDrive1=a.hdv\n");
    // The test is skipped where the settings file cannot be made read-only.
    if (!dir.make_read_only("tessary.ini")) GTEST_SKIP() << "files stay writable here";
    ASSERT_EQ(massstor_init(), TESSARY_WANTS_DMA);
    massstor_dmainit(fake_memwrite, fake_memread);
    EXPECT_EQ(status_blocks(0), 2);
    testing::internal::CaptureStderr();
    massstor_deinit();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("could not save settings"), std::string::npos) << errors;
    // The card works, shutdown reports the failure, and the read-only file keeps its bytes.
    EXPECT_EQ(read_file("tessary.ini"), "[cistern]\nDrive1=a.hdv\n");
}

TEST_F(MassStorageTest, ASettingsFileThatIsADirectoryGivesTheDefaults) {
    std::filesystem::create_directory("tessary.ini");
    // With no readable settings, Drive1 falls back to disk7a.hdv, which is given three blocks
    // here.
    write_file("disk7a.hdv", numbered_blocks(3));
    ASSERT_EQ(massstor_init(), TESSARY_WANTS_DMA);
    massstor_dmainit(fake_memwrite, fake_memread);
    EXPECT_EQ(status_blocks(0), 3);
    testing::internal::CaptureStderr();
    massstor_deinit();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not save settings"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory("tessary.ini"));
}

TEST(MassStorageModule, ExportsTheSlotContractWithDma) {
    card_test::TempWorkDir dir;
    // Loading the module afresh gives a card that has opened no files of its own yet.
    void *library = dlopen(CISTERN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char *name :
         {"mod_type", "mod_name", "mod_pref", "mod_vers", "mod_copr", "massstor_preload_name",
          "massstor_preload_size", "massstor_preload_ptr", "massstor_write16",
          "massstor_write256", "massstor_write2048", "massstor_read16", "massstor_read256",
          "massstor_read2048", "massstor_override_rd", "massstor_override_wr", "massstor_reset",
          "massstor_loop", "massstor_init", "massstor_deinit", "massstor_config",
          "massstor_dmainit"}) {
        // Every name in the list must resolve to an export.
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    }
    // mod_pref and mod_name are exported char pointers, so the symbol address is read as a pointer
    // to a pointer.
    EXPECT_STREQ(*static_cast<const char **>(dlsym(library, "mod_pref")), "massstor");
    EXPECT_STREQ(*static_cast<const char **>(dlsym(library, "mod_name")), "Mass Storage Interface");
    auto init = reinterpret_cast<slot_init_fn>(dlsym(library, "massstor_init"));
    auto deinit = reinterpret_cast<slot_deinit_fn>(dlsym(library, "massstor_deinit"));
    // A fresh card has no files of its own: its first init must leave the
    // process's descriptors alone (standard input is the console's keyboard).
    ASSERT_NE(fcntl(0, F_GETFD), -1) << "the test needs a standard input";
    EXPECT_EQ(init(), TESSARY_WANTS_DMA);
    EXPECT_NE(fcntl(0, F_GETFD), -1) << "init closed standard input";
    deinit();
    EXPECT_NE(fcntl(0, F_GETFD), -1) << "deinit closed standard input";
    dlclose(library);
}

}  // namespace
