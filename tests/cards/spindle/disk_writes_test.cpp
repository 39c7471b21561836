// Writing through the soft switches as disk software does: the image file
// changes at once, only for complete, sound data fields.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <functional>

#include "card_fixture.h"
#include "disk_decoder.h"
#include "soft_switch_writes.h"

namespace spindle_test {
namespace {

std::vector<uint8_t> with_sector(std::vector<uint8_t> image, int track, int dos_sector,
                                 const std::array<uint8_t, 256> &data) {
    std::copy(data.begin(), data.end(), image.begin() + (track * 16 + dos_sector) * 256);
    return image;
}

using DiskWritesTest = CardTest;

TEST_F(DiskWritesTest, SectorWrittenAfterItsAddressFieldReachesTheFileAndTheStream) {
    two_disks();
    start_card();
    const int track = 17, physical = 9, dos_sector = kDosSectorOf[physical];
    seek(0, 2 * track);
    ASSERT_TRUE(find_address_field(physical));
    ASSERT_TRUE(write_nibbles(data_field(sector_data(5))));
    // Flushed at once: the file holds it while the card still runs.
    EXPECT_EQ(read_file(dir / "one.dsk"),
              with_sector(pattern_image(1), track, dos_sector, sector_data(5)));
    EXPECT_EQ(read_file(dir / "two.dsk"), pattern_image(2));
    sw(kQ7L);
    auto sectors = decode_stream(read_nibbles_for_test(387 * 17));
    ASSERT_EQ(sectors.count(physical), 1u);
    EXPECT_EQ(sectors[physical].data, sector_data(5));
}

TEST_F(DiskWritesTest, SecondDriveWritesItsOwnImage) {
    two_disks();
    start_card();
    sw(kDrive2);
    ASSERT_TRUE(find_address_field(0));
    ASSERT_TRUE(write_nibbles(data_field(sector_data(7))));
    EXPECT_EQ(read_file(dir / "one.dsk"), pattern_image(1));
    EXPECT_EQ(read_file(dir / "two.dsk"), with_sector(pattern_image(2), 0, 0, sector_data(7)));
}

TEST_F(DiskWritesTest, FormattingWritesEachSectorNamedByTheAddressFieldBeforeIt) {
    two_disks();
    start_card();
    seek(0, 6);
    // One whole track in one go, in physical order, as formatting does;
    // the address field last read (none) does not matter.
    std::vector<uint8_t> track_nibbles;
    for (int physical = 0; physical < 16; ++physical) {
        std::vector<uint8_t> a = address_field(3, physical);
        std::vector<uint8_t> d = data_field(sector_data(100 + physical));
        track_nibbles.insert(track_nibbles.end(), a.begin(), a.end());
        track_nibbles.insert(track_nibbles.end(), d.begin(), d.end());
    }
    ASSERT_TRUE(write_nibbles(track_nibbles));
    std::vector<uint8_t> expected = pattern_image(1);
    for (int physical = 0; physical < 16; ++physical)
        expected = with_sector(expected, 3, kDosSectorOf[physical], sector_data(100 + physical));
    EXPECT_EQ(read_file(dir / "one.dsk"), expected);
}

struct BrokenField {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> spoil;
    bool leave_write_mode_early;
};

TEST_F(DiskWritesTest, BrokenDataFieldsLeaveTheImageAlone) {
    const BrokenField cases[] = {
        {"checksum off by one value",
         [](auto &f) { f[7 + 342] = f[7 + 342] == 0x96 ? 0x97 : 0x96; }, false},
        {"a byte that is no data nibble", [](auto &f) { f[7 + 100] = 0xAA; }, false},
        {"no epilogue", [](auto &f) { f[7 + 343] = 0xFF; }, false},
        {"cut short by leaving write mode", [](auto &f) { f.resize(7 + 200); }, true},
    };
    for (const BrokenField &c : cases) {
        SCOPED_TRACE(c.what);
        two_disks();
        start_card();
        ASSERT_TRUE(find_address_field(4));
        std::vector<uint8_t> field = data_field(sector_data(9));
        c.spoil(field);
        ASSERT_TRUE(write_nibbles(field));
        if (c.leave_write_mode_early) {
            // The rest of the field after write mode was left counts for nothing.
            std::vector<uint8_t> whole = data_field(sector_data(9));
            for (size_t i = field.size(); i < whole.size(); ++i) sw_write(kQ6H, whole[i]);
        }
        EXPECT_EQ(read_file(dir / "one.dsk"), pattern_image(1));
        stop_card();
    }
}

TEST_F(DiskWritesTest, DataFieldWithoutAnAddressFieldGoesNowhere) {
    two_disks();
    start_card();
    seek(0, 2);  // the head moved: no address field read on this track yet
    ASSERT_TRUE(write_nibbles(data_field(sector_data(3))));
    EXPECT_EQ(read_file(dir / "one.dsk"), pattern_image(1));
}

TEST_F(DiskWritesTest, WrittenSectorsSurviveARestartOfTheCard) {
    two_disks();
    start_card();
    ASSERT_TRUE(find_address_field(13));
    ASSERT_TRUE(write_nibbles(data_field(sector_data(11))));
    stop_card();
    start_card();
    sw(kQ7L);
    auto sectors = decode_stream(read_nibbles_for_test(387 * 17));
    EXPECT_EQ(sectors[13].data, sector_data(11));
}

// While it lives the process obeys file permissions even when run as root,
// so that a read-only file really cannot be opened for writing.
class FilePermissionsApply {
public:
    FilePermissionsApply() {
        header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        changed_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~FilePermissionsApply() {
        if (changed_) syscall(SYS_capset, &header_, saved_);
    }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

TEST_F(DiskWritesTest, ReadOnlyImageIsReadAndSensedWriteProtected) {
    two_disks();
    std::filesystem::permissions(dir / "one.dsk", std::filesystem::perms::owner_read);
    FilePermissionsApply permissions;
    FILE *probe = std::fopen((dir / "one.dsk").c_str(), "r+b");
    bool writable = probe != nullptr;
    if (probe) std::fclose(probe);
    ASSERT_FALSE(writable) << "the test needs a file that cannot be opened for writing";
    start_card();
    // Q6H then Q7L: bit 7 set on the read-only disk, clear on the other.
    sw(kQ6H);
    EXPECT_EQ(sw(kQ7L) & 0x80, 0x80);
    sw(kQ6L);
    EXPECT_EQ(sw(kQ7L), 0);  // without Q6H there is nothing to sense
    sw(kDrive2);
    sw(kQ6H);
    EXPECT_EQ(sw(kQ7L) & 0x80, 0);
    sw(kDrive1);
    // The disk reads as usual.
    sw(kQ6L);
    sw(kQ7L);
    auto sectors = decode_stream(read_nibbles_for_test(387 * 17));
    ASSERT_EQ(sectors.size(), 16u);
    EXPECT_TRUE(
        std::equal(sectors[0].data.begin(), sectors[0].data.end(), pattern_image(1).begin()));
    // A write that ignores the sensor changes nothing.
    ASSERT_TRUE(find_address_field(0));
    sw(kQ6H);
    sw(kQ7L);
    sw_write(kQ7H, 0xFF);
    for (uint8_t n : data_field(sector_data(1))) {
        sw_write(kQ6H, n);
        sw(kQ6L);
    }
    sw(kQ7L);
    stop_card();
    std::filesystem::permissions(dir / "one.dsk", std::filesystem::perms::owner_all);
    EXPECT_EQ(read_file(dir / "one.dsk"), pattern_image(1));
}

}  // namespace
}  // namespace spindle_test
