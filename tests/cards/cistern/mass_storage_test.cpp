// The mass storage card through its exports, with the host's memwrite and
// memread faked by a flat 64K memory (with the card's own registers at
// $C0F0, as in slot 7), on real image files in a temp dir.
#include "mass_storage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "card_test_files.h"
#include "child_process.h"
#include "mass_storage_fixture.h"

namespace {

using namespace cistern_test;

// What the boot scan and ProDOS look for in a block device's slot ROM; the
// code itself runs in the whole-machine tests.
TEST(MassStorageSlotRom, CarriesTheBlockDeviceIdBytes) {
    const struct {
        int offset;
        int value;
    } fixed[] = {{0x01, 0x20}, {0x03, 0x00}, {0x05, 0x03}, {0x07, 0x3C},
                 {0xFC, 0x00}, {0xFD, 0x00}, {0xFE, 0x9F}};
    for (auto f : fixed) {
        EXPECT_EQ(massstor_read256(0xC700 + f.offset), f.value) << "offset " << f.offset;
        EXPECT_EQ(massstor_read256(0xC500 + f.offset), f.value) << "offset " << f.offset;
    }
    int driver = massstor_read256(0xC7FF);
    EXPECT_GT(driver, 0x07);
    EXPECT_LT(driver, 0xFC);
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
    for (int offset : {0, 8, 9, 10, 11, 12, 13, 14, 15}) EXPECT_EQ(reg(offset), 0xFF) << offset;
    // Each unit keeps its own block register.
    reg(1, 0);
    EXPECT_EQ(reg(4) | reg(5) << 8, 0);
}

TEST_F(MassStorageTest, AnyRegisterWriteClearsTheError) {
    start("");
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

TEST_F(MassStorageTest, StatusReportsBlocksOrNoDevice) {
    write_file("empty.hdv", "");
    write_file("floppy.po", std::vector<uint8_t>(kFloppySize, 0xE5));
    write_file("odd.hdv", std::vector<uint8_t>(1000, 1));
    write_file("volume.2mg", TwoImg{.data = numbered_blocks(6)}.file());
    struct Case {
        const char *drive1;
        int error;
        int blocks;  // -1: the block register is not looked at
    };
    const Case cases[] = {
        {"missing.hdv", 0x28, -1}, {"empty.hdv", 0, 65535},  // a new device, for ProDOS to format
        {"floppy.po", 0, 280},     {"odd.hdv", 0, 1},        // whole blocks only
        {"volume.2mg", 0, 6},  // the header's data, not the header or the comment
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drive1);
        start_quoting(std::string("Drive1=") + c.drive1 + "\nDrive2=missing.hdv\n");
        select(0, 0x1234, 0x2000);
        EXPECT_EQ(command(0), c.error);
        if (c.blocks >= 0) {
            EXPECT_EQ(reg(4) | reg(5) << 8, c.blocks);
        }
        for (int unit : {1, 2, 3}) {  // units 2 and 3, the mirrored ones, never have an image
            reg(1, unit);
            EXPECT_EQ(command(0), 0x28) << "unit " << unit;
        }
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
    select(0xFF, 0, 0x2000);
    EXPECT_EQ(command(1), 0x28);
    EXPECT_EQ(memory_writes, 0);
    EXPECT_EQ(file_size("a.hdv"), 4 * 512);
}

TEST_F(MassStorageTest, ReadCopiesTheBlockThroughMemwrite) {
    std::vector<uint8_t> image = numbered_blocks(8);
    write_file("a.hdv", image);
    start("Drive1=a.hdv\n");
    select(0, 5, 0x0800);
    ASSERT_EQ(command(1), 0);
    EXPECT_EQ(0, std::memcmp(&memory[0x0800], &image[5 * 512], 512));
    EXPECT_EQ(memory_writes, 512);
}

TEST_F(MassStorageTest, ReadWrapsTheBufferAroundTheTopOfMemory) {
    std::vector<uint8_t> image = numbered_blocks(2);
    write_file("a.hdv", image);
    start("Drive1=a.hdv\n");
    select(0, 1, 0xFF00);
    ASSERT_EQ(command(1), 0);
    EXPECT_EQ(0, std::memcmp(&memory[0xFF00], &image[512], 256));
    EXPECT_EQ(0, std::memcmp(&memory[0x0000], &image[768], 256));
}

TEST_F(MassStorageTest, ReadPastTheEndIsAnIoErrorAndTransfersNothing) {
    std::vector<uint8_t> image = numbered_blocks(2);
    image.resize(2 * 512 + 100);  // block 2 is cut short
    write_file("a.hdv", image);
    write_file("empty.hdv", "");
    write_file("b.2mg", TwoImg{.data = numbered_blocks(2)}.file());
    struct Case {
        const char *image;
        int block;
        int error;
    };
    const Case cases[] = {
        {"a.hdv", 3, 0x27},
        {"a.hdv", 0xFFFF, 0x27},
        {"empty.hdv", 0, 0x27},
        {"b.2mg", 2, 0x27},  // the comment follows the data: not a block
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.image) + " block " + std::to_string(c.block));
        start(std::string("Drive1=") + c.image + "\n");
        select(0, 0, 0x2000);
        ASSERT_EQ(command(1), c.image == std::string("empty.hdv") ? 0x27 : 0);
        std::vector<uint8_t> before(memory.begin() + 0x2000, memory.begin() + 0x2200);
        int writes = memory_writes;
        reg(4, c.block & 0xFF);
        reg(5, c.block >> 8);
        EXPECT_EQ(command(1), c.error);
        EXPECT_EQ(memory_writes, writes);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), memory.begin() + 0x2000));
        // Asked again, the block is still not there: nothing stale stands in.
        EXPECT_EQ(command(1), c.error);
        EXPECT_EQ(memory_writes, writes);
        stop();
    }
    EXPECT_EQ(read_file("a.hdv"), std::string(image.begin(), image.end()));
}

TEST_F(MassStorageTest, TheShortLastBlockReadsAsZerosBeyondTheFile) {
    std::vector<uint8_t> image = numbered_blocks(2);
    image.resize(2 * 512 + 100);
    write_file("a.hdv", image);
    start("Drive1=a.hdv\n");
    select(0, 1, 0x2000);
    ASSERT_EQ(command(1), 0);  // the buffer holds block 1 now
    reg(4, 2);
    ASSERT_EQ(command(1), 0);
    EXPECT_EQ(0, std::memcmp(&memory[0x2000], &image[1024], 100));
    EXPECT_TRUE(
        std::all_of(&memory[0x2000 + 100], &memory[0x2200], [](uint8_t b) { return b == 0; }));
}

TEST_F(MassStorageTest, RepeatedReadUsesTheBufferUntilTheBlockIsWritten) {
    write_file("a.hdv", numbered_blocks(2));
    start("Drive1=a.hdv\n");
    select(0, 0, 0x2000);
    ASSERT_EQ(command(1), 0);
    uint8_t first = memory[0x2000];
    write_file("a.hdv", std::vector<uint8_t>(1024, 0x77));  // same inode, new bytes
    ASSERT_EQ(command(1), 0);
    EXPECT_EQ(memory[0x2000], first);
    uint8_t fill = 0x77;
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
    reg(6, 0);
    EXPECT_EQ(reg(7), 0);
}

TEST_F(MassStorageTest, WriteReachesTheFileBeforeTheCommandReturns) {
    write_file("a.hdv", numbered_blocks(4));
    start("Drive1=a.hdv\n");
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
    ASSERT_EQ(command(2), 0);
    EXPECT_EQ(file_size("a.hdv"), 4 * 512);
    EXPECT_EQ(status_blocks(0), 1);  // the recorded size stays as opened
}

TEST_F(MassStorageTest, WriteAndFormatWithoutImageAreNoDevice) {
    start("Drive1=missing.hdv\n");
    select(0, 0, 0x2000);
    EXPECT_EQ(command(2), 0x28);
    EXPECT_EQ(command(3), 0x28);
    stop();
    EXPECT_FALSE(card_test::exists("missing.hdv"));
}

// A disk that fills up: the process may not grow files past 64K (as on a
// full file system, writes past it fail, here with EFBIG), so one pass of
// 560 blocks past that point fails throughout. Run in a child process of
// its own so that the limit stays there.
TEST_F(MassStorageTest, AFailingImageReportsItsFirstFailureThenACount) {
    std::vector<uint8_t> image = numbered_blocks(1);
    write_file("a.hdv", image);
    write_file("tessary.ini", "[cistern]\nDrive1=a.hdv\n");
    const test_support::ChildRun run = test_support::run_in_child([&] {
        test_support::limit_file_size(65536);
        if (massstor_init() != TESSARY_WANTS_DMA) return 10;
        massstor_dmainit(fake_memwrite, fake_memread);
        int failed = 0;
        for (int block = 128; block < 128 + 560; ++block) {
            select(0, block, 0x2000);
            failed += command(2) == 0x27;
        }
        failed += command(3) == 0x27;  // FORMAT cannot grow the image either
        select(0, 0, 0x2000);
        if (command(1) != 0) return 11;  // what is there still reads
        massstor_deinit();
        return failed == 561 ? 0 : 12;
    });
    const std::string &errors = run.errors;
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << errors;
    ASSERT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    std::string first = errors.substr(0, errors.find('\n'));
    EXPECT_NE(first.find("a.hdv"), std::string::npos) << first;
    EXPECT_NE(first.find("block 128"), std::string::npos) << first;
    EXPECT_NE(first.find("too large"), std::string::npos) << first;  // the system's reason
    EXPECT_NE(errors.find("a.hdv: 561 block transfers failed"), std::string::npos) << errors;
    // The image itself: block 0 as it was, nothing past the limit.
    std::string on_disk = read_file("a.hdv");
    EXPECT_LE(on_disk.size(), 65536u);
    EXPECT_EQ(on_disk.substr(0, 512), std::string(image.begin(), image.end()));
}

TEST_F(MassStorageTest, FormatGrowsTheImageAndKeepsItsContent) {
    std::vector<uint8_t> image = numbered_blocks(800);
    write_file("a.hdv", image);
    start("Drive1=a.hdv\n");
    EXPECT_EQ(status_blocks(0), 800);
    select(0, 0, 0x2000);
    ASSERT_EQ(command(3), 0);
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
    ASSERT_EQ(command(2), 0);  // the unit's buffer now starts with $99
    ASSERT_EQ(command(3), 0);
    std::string on_disk = read_file("big.hdv");
    EXPECT_EQ(static_cast<uint8_t>(on_disk.back()), 0x42);
}

TEST_F(MassStorageTest, SecondDriveAndMirroredUnits) {
    write_file("a.hdv", numbered_blocks(3));
    write_file("b.hdv", std::vector<uint8_t>(512 * 5, 0xBB));
    start("Drive1=a.hdv\nDrive2=b.hdv\n");
    EXPECT_EQ(status_blocks(0), 3);
    EXPECT_EQ(status_blocks(1), 5);
    select(1, 4, 0x2000);
    ASSERT_EQ(command(1), 0);
    EXPECT_EQ(memory[0x2000], 0xBB);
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
    EXPECT_EQ(reg(2) | reg(3) << 8, 0x2345);
    EXPECT_EQ(reg(4), 1);
}

TEST_F(MassStorageTest, ShutdownDeletesOnlyImagesThatStayedEmpty) {
    std::vector<uint8_t> real = numbered_blocks(2);
    auto replace_by_copy = [&] {  // a new file under the old name
        write_file("incoming.hdv", real);
        std::rename("incoming.hdv", "empty.hdv");
    };
    auto fill_in_place = [&] { write_file("empty.hdv", real); };  // same file, now full
    auto link_aside = [] {  // the name now leads to an empty file of another's
        std::rename("empty.hdv", "aside.hdv");
        write_file("empty.hdv", "");
    };
    struct Case {
        const char *what;
        int command;  // -1: none
        std::function<void()> meanwhile;
        bool kept;
    };
    const Case cases[] = {
        {"untouched", -1, nullptr, false},
        {"read", 1, nullptr, false},  // a READ on an empty image leaves it empty
        {"written", 2, nullptr, true},
        {"formatted", 3, nullptr, true},
        {"replaced by a copy", -1, replace_by_copy, true},
        {"filled by another program", -1, fill_in_place, true},
        {"another empty file under the name", -1, link_aside, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("empty.hdv", "");
        start("Drive1=empty.hdv\n");
        select(0, 0, 0x2000);
        if (c.command >= 0) command(c.command);
        if (c.meanwhile) c.meanwhile();
        stop();
        EXPECT_EQ(card_test::exists("empty.hdv"), c.kept);
    }
    EXPECT_EQ(read_file("aside.hdv"), "");  // moved away: not the card's to delete either
    write_file("full.hdv", real);
    start("Drive1=full.hdv\n");
    stop();
    EXPECT_EQ(read_file("full.hdv"), std::string(real.begin(), real.end()));
}

// The card named in two slots is one card: the second start-up must not
// close the first slot's units or delete anything, and only the last
// shutdown closes the images.
TEST_F(MassStorageTest, TwoSlotsShareTheUnitsAndDeleteOnlyAtTheLastShutdown) {
    write_file("empty.hdv", "");
    write_file("b.hdv", numbered_blocks(3));
    start("Drive1=empty.hdv\nDrive2=b.hdv\n");
    ASSERT_EQ(massstor_init(), TESSARY_WANTS_DMA);  // the second slot
    massstor_dmainit(fake_memwrite, fake_memread);
    EXPECT_TRUE(card_test::exists("empty.hdv"));
    EXPECT_EQ(status_blocks(0), 65535);
    EXPECT_EQ(status_blocks(1), 3);
    select(1, 2, 0x2000);
    EXPECT_EQ(command(1), 0);
    massstor_deinit();  // one slot shut down: the other goes on
    EXPECT_TRUE(card_test::exists("empty.hdv"));
    EXPECT_EQ(status_blocks(1), 3);
    stop();
    EXPECT_FALSE(card_test::exists("empty.hdv"));
    EXPECT_EQ(file_size("b.hdv"), 3 * 512);
    EXPECT_NE(read_file("tessary.ini").find("Drive1=empty.hdv"), std::string::npos);
}

// A READ whose buffer covers the card's own registers writes the block's
// first byte ($01, READ) into the command register: that must not start a
// transfer inside the transfer (which would recurse until the stack ran
// out), nor move the registers under the transfer's feet.
TEST_F(MassStorageTest, AReadIntoTheCardsOwnRegistersStartsNothingAndFails) {
    std::vector<uint8_t> image(2 * 512, 0x00);
    image[0] = 0x01;                   // $C0F0: READ
    image[2] = 0x00, image[3] = 0x30;  // $C0F2/3: another buffer
    image[7] = 0x00;
    image[512] = 0x01;
    write_file("a.hdv", image);
    start("Drive1=a.hdv\n");
    select(0, 0, 0xC0F0);
    EXPECT_EQ(command(1), 0x27);
    EXPECT_EQ(memory_writes, 512);  // one transfer, every byte offered to the bus
    EXPECT_EQ(reg(2) | reg(3) << 8, 0xC0F0);
    EXPECT_EQ(reg(1), 0);
    // The card goes on working afterwards.
    select(0, 1, 0x2000);
    EXPECT_EQ(command(1), 0);
    EXPECT_EQ(memory[0x2000], 0x01);
    // A WRITE from there reads the registers, which starts nothing either.
    select(0, 1, 0xC0F0);
    EXPECT_EQ(command(2), 0);
    stop();
    EXPECT_EQ(file_size("a.hdv"), 2 * 512);
}

TEST_F(MassStorageTest, NamesLongerThan79AreRefusedAndKept) {
    std::string long_name(80, 'x');
    write_file(long_name, numbered_blocks(2));
    write_file("b.hdv", numbered_blocks(1));
    testing::internal::CaptureStderr();
    start("Drive1=" + long_name + "\nDrive2=b.hdv\n");
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Drive1"), std::string::npos) << errors;
    EXPECT_NE(errors.find("79"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    select(0, 0, 0x2000);
    EXPECT_EQ(command(1), 0x28);
    stop();
    EXPECT_NE(read_file("tessary.ini").find("Drive1=" + long_name), std::string::npos);

    std::string longest(79, 'y');
    write_file(longest, numbered_blocks(2));
    start("Drive1=" + longest + "\n");
    EXPECT_EQ(status_blocks(0), 2);
}

TEST_F(MassStorageTest, UnusableImagesAreRefusedWithOneLine) {
    std::filesystem::create_directory("folder.hdv");
    ASSERT_EQ(mkfifo("pipe.hdv", 0600), 0);  // nobody at the other end: must not block
    write_file("fake.2mg", numbered_blocks(2));
    struct Case {
        const char *name;
        const char *reason;  // "": nothing to say
    };
    const Case cases[] = {
        {"folder.hdv", "is a directory"},
        {"pipe.hdv", "is not a regular file"},
        {"/dev/full", "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {"missing.hdv", "No such file or directory"},
        {"fake.2mg", "no 2IMG header"},
        {"", ""},  // no image named
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors = start_quoting(std::string("Drive1=") + c.name + "\n");
        if (*c.reason) {
            EXPECT_EQ(one_line_about(errors, c.name), "");
            EXPECT_NE(errors.find("Drive1"), std::string::npos) << errors;
            EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        } else {
            EXPECT_EQ(errors, "");
        }
        select(0, 0, 0x2000);
        for (int code : {0, 1, 2, 3}) EXPECT_EQ(command(code), 0x28) << "command " << code;
        stop();
    }
    EXPECT_TRUE(std::filesystem::is_directory("folder.hdv"));
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.hdv"));
    std::vector<uint8_t> fake = numbered_blocks(2);
    EXPECT_EQ(read_file("fake.2mg"), std::string(fake.begin(), fake.end()));
}

TEST_F(MassStorageTest, ReadOnlyAndLockedImagesAreWriteProtected) {
    std::vector<uint8_t> image = numbered_blocks(3);
    write_file("locked.hdv", image);
    bool read_only = dir.make_read_only("locked.hdv");
    TwoImg locked_2mg{.flags = 0x80000000u, .data = image};
    write_file("locked.2mg", locked_2mg.file());
    for (const char *name : {"locked.hdv", "locked.2mg"}) {
        if (std::string(name) == "locked.hdv" && !read_only) continue;
        SCOPED_TRACE(name);
        std::string before = read_file(name);
        std::string errors = start_quoting(std::string("Drive1=") + name + "\n");
        EXPECT_EQ(one_line_about(errors, name), "");
        EXPECT_NE(errors.find("write-protected"), std::string::npos) << errors;
        EXPECT_EQ(status_blocks(0), 3);
        select(0, 2, 0x2000);
        ASSERT_EQ(command(1), 0);
        EXPECT_EQ(0, std::memcmp(&memory[0x2000], &image[1024], 512));
        EXPECT_EQ(command(2), 0x2B);
        EXPECT_EQ(command(3), 0x2B);
        stop();
        EXPECT_EQ(read_file(name), before);
    }
}

TEST_F(MassStorageTest, TwoImgBlocksLieWhereTheHeaderSays) {
    TwoImg volume{.gap = 16, .data = numbered_blocks(4)};
    write_file("volume.2mg", volume.file());
    // The header, not the name, decides: a 2IMG file called .hdv is one too.
    write_file("renamed.hdv", volume.file());
    for (const char *name : {"volume.2mg", "renamed.hdv"}) {
        SCOPED_TRACE(name);
        start(std::string("Drive1=") + name + "\n");
        EXPECT_EQ(status_blocks(0), 4);
        select(0, 3, 0x2000);
        ASSERT_EQ(command(1), 0);
        EXPECT_EQ(0, std::memcmp(&memory[0x2000], &volume.data[3 * 512], 512));
        for (int i = 0; i < 512; ++i) memory[0x3000 + i] = static_cast<uint8_t>(i ^ 0x5A);
        select(0, 1, 0x3000);
        ASSERT_EQ(command(2), 0);
        EXPECT_EQ(command(3), 0);  // FORMAT: the image keeps its size
        select(0, 4, 0x3000);
        EXPECT_EQ(command(2), 0x27);  // past the data: the comment is not a block
        stop();
        std::vector<uint8_t> expected = volume.file();
        std::memcpy(&expected[64 + 16 + 512], &memory[0x3000], 512);
        EXPECT_EQ(read_file(name), std::string(expected.begin(), expected.end()));
    }
}

TEST_F(MassStorageTest, TwoImgImagesOfOtherKindsAreRefusedAndKept) {
    struct Case {
        const char *name;
        TwoImg image;
        const char *reason;
    };
    const std::vector<uint8_t> disk(143360, 0x11);
    const std::vector<Case> cases = {
        {"dos.2mg", TwoImg{.format = 0, .data = disk}, "DOS-order"},
        {"nibbles.2mg", TwoImg{.format = 2, .data = std::vector<uint8_t>(232960, 0xFF)}, "nibble"},
        {"other.2mg", TwoImg{.format = 7, .data = numbered_blocks(2)}, "unknown format"},
        {"long.2mg", TwoImg{.length_delta = 512 + 64, .data = numbered_blocks(2), .comment = ""},
         "past the end"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.name, c.image.file());
        std::string errors = start_quoting(std::string("Drive1=") + c.name + "\n");
        EXPECT_EQ(one_line_about(errors, c.name), "");
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        select(0, 0, 0x2000);
        EXPECT_EQ(command(1), 0x28);
        EXPECT_EQ(command(2), 0x28);
        stop();
        std::vector<uint8_t> unchanged = c.image.file();
        EXPECT_EQ(read_file(c.name), std::string(unchanged.begin(), unchanged.end()));
    }
}

TEST_F(MassStorageTest, ASettingsFileThatIsADirectoryGivesTheDefaults) {
    std::filesystem::create_directory("tessary.ini");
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

}  // namespace
