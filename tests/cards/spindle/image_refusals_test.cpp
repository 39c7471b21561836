// Files the drives refuse: each gets one line naming it and the reason, at
// start-up and in the dialog, leaves its drive empty, and is never written.
#include <sys/stat.h>

#include "card_fixture.h"
#include "drive_dialog.h"
#include "image_builders.h"
#include "platform/dialog_fake.h"
#include "soft_switch_writes.h"

namespace spindle_test {
namespace {

// Takes the bytes by value and resizes them, so a call such as cut(nib, 232959) gives a file one
// byte short of 35 tracks of 6656 nibbles (232960).
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// The callback only changes options, and woz_from_tracks computes the CRC after applying them, so
// the refusal can come only from the option that was set.
std::vector<uint8_t> woz_with(const std::function<void(WozOptions &)> &set) {
    WozOptions options;
    set(options);
    return woz_image(pattern_image(1), options);
}

// A WOZ file changed after its CRC was made; `recrc` makes it afresh.
std::vector<uint8_t> spoiled_woz(const std::function<void(std::vector<uint8_t> &)> &spoil,
                                 bool recrc) {
    std::vector<uint8_t> file = woz_image(pattern_image(1));
    // The change comes after the CRC is made; with recrc false the CRC no longer matches, and with
    // recrc true it matches again, so the refusal has to come from the changed structure.
    spoil(file);
    if (recrc) put32(file, 8, crc32_of(&file[12], file.size() - 12));
    return file;
}

// The header stays a ProDOS-order one with its data at byte 64; only the data offset (bytes 24 to
// 27) and the data length (bytes 28 to 31) are overwritten.
std::vector<uint8_t> two_mg_with(uint32_t offset, uint32_t length) {
    std::vector<uint8_t> file = two_mg_image(prodos_order(pattern_image(1)), 1);
    put32(file, 24, offset);
    put32(file, 28, length);
    return file;
}

// `bytes` builds the file afresh for each case, and `reason` is a substring looked for in the
// single stderr line.
struct RefusedImage {
    const char *name;
    std::function<std::vector<uint8_t>()> bytes;
    const char *reason;  // part of the message
};

// Sizes are chosen one step off a 35-track disk: 143359 is one byte short of 35 × 4096, 143616 is
// one sector over, and 167936 is 41 whole tracks.
const RefusedImage kRefused[] = {
    {"short.dsk", [] { return pattern_image(1, 143359); }, "143359 bytes"},
    {"long.do", [] { return pattern_image(1, 143360 + 256); }, "143616 bytes"},
    {"track0.po", [] { return pattern_image(1, 4096); }, "4096 bytes"},
    {"fortyone.dsk", [] { return pattern_image(1, 41 * 4096); }, "167936 bytes"},
    {"odd.nib", [] { return cut(nib_image(pattern_image(1)), 232959); }, "232959 bytes"},
    {"empty.nib", [] { return std::vector<uint8_t>{}; }, "is empty"},
    {"unknown.img", [] { return pattern_image(1, 5000); }, "no disk image"},
    {"sectors.nib", [] { return pattern_image(1); }, "143360 bytes"},
    {"truncated.woz", [] { return cut(woz_image(pattern_image(1)), 100000); }, "CRC"},
    {"truncated-no-crc.woz",
     [] {
         // The same truncation as truncated.woz, but with the CRC field set to 0; the expected
         // reason changes from "CRC" to "truncated".
         auto file = cut(woz_image(pattern_image(1)), 100000);
         put32(file, 8, 0);
         return file;
     },
     "truncated"},
    {"header-only.woz",
     [] {
         // Twelve bytes keep only the magic, the header bytes and the CRC field, so no chunk
         // follows.
         auto file = cut(woz_image(pattern_image(1)), 12);
         put32(file, 8, 0);
         return file;
     },
     "no INFO chunk"},
    {"bad-crc.woz", [] { return spoiled_woz([](auto &f) { f[5000] ^= 0x10; }, false); }, "CRC"},
    {"text-mode.woz", [] { return spoiled_woz([](auto &f) { f[6] = 0x0A; }, false); }, "header"},
    {"flux.woz", [] { return woz_with([](auto &o) { o.flux = true; }); }, "FLUX"},
    {"three-and-a-half.woz", [] { return woz_with([](auto &o) { o.disk_type = 2; }); }, "3.5-inch"},
    {"tmap-past-trks.woz", [] { return spoiled_woz([](auto &f) { f[88 + 40] = 60; }, true); },
     "missing from TRKS"},
    {"zero-bits.woz", [] { return spoiled_woz([](auto &f) { put32(f, 256 + 4, 0); }, true); },
     "bit count"},
    // A WOZ1 TRKS of 200 records, and TMAP naming record 199: past the 160
    // tracks an image can have, so past the card's own table of them.
    {"far-record.woz",
     [] {
         WozOptions o;
         o.version = 1;
         auto file = woz_image(pattern_image(1), o);
         // TRKS grows to 200 zeroed WOZ1 records, and its size at byte 252 is made to match.
         file.resize(256 + 200 * 6656, 0);
         put32(file, 252, 200 * 6656);
         // Record 199 gets a nonzero bit count at offset 6648, and TMAP entry 0 (byte 88) names
         // that record; the CRC is then made afresh so that only the record index is wrong.
         put16(file, 256 + 199 * 6656 + 6648, 50000);  // a sound track in that record
         file[88] = 199;
         put32(file, 8, crc32_of(&file[12], file.size() - 12));
         return file;
     },
     "missing from TRKS"},
    {"control-chunk-name.woz",
     [] {
         auto file = woz_image(pattern_image(1));
         // The chunk name holds bytes that are not printable, and its little-endian size of 65535
         // runs past the end; the expected message shows each such byte as '?'.
         const uint8_t chunk[8] = {'\n', 0x1B, 'M', 0, 0xFF, 0xFF, 0, 0};
         file.insert(file.end(), chunk, chunk + 8);
         put32(file, 8, 0);
         return file;
     },
     "its ??M? chunk runs past the end"},
    {"not-a-woz.woz", [] { return pattern_image(1); }, "WOZ1 or WOZ2"},
    {"offset-past-end.2mg", [] { return two_mg_with(200000, 143360); }, "offset 200000"},
    {"length-past-end.2mg", [] { return two_mg_with(64, 143361); }, "143361 data bytes"},
    {"offset-in-header.2mg", [] { return two_mg_with(16, 143360); }, "offset 16"},
    {"wrong-length.2mg", [] { return two_mg_with(64, 143360 - 512); }, "142848 bytes"},
    {"format-7.2mg",
     [] {
         // Starts from a valid DOS-order 2IMG and then sets the format field at byte 12 to 7.
         auto file = two_mg_image(pattern_image(1), 0);
         put32(file, 12, 7);
         return file;
     },
     "format 7"},
    {"no-header.2mg", [] { return pattern_image(1); }, "2IMG header"},
};

using ImageRefusalTest = CardTest;

TEST_F(ImageRefusalTest, EachRefusedImageIsNamedLeftUnwrittenAndItsDriveEmpty) {
    for (const RefusedImage &c : kRefused) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.bytes();
        write_file(dir / c.name, bytes);
        write_file(dir / "good.dsk", pattern_image(2));
        config(std::string("[twindrive]\nDrive1=") + c.name + "\nDrive2=good.dsk\n");
        testing::internal::CaptureStderr();
        start_card();
        std::string errors = testing::internal::GetCapturedStderr();
        // Each refusal must name the drive and the file, give its reason, and take exactly one
        // line of stderr.
        EXPECT_NE(errors.find(std::string("drive 1: ") + c.name + " "), std::string::npos)
            << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        sw(kQ7L);
        EXPECT_EQ(sw(kQ6L), -1);
        // A program formatting the drive changes nothing.
        std::vector<uint8_t> track = address_field(0, 0);
        std::vector<uint8_t> field = data_field(sector_data(1));
        track.insert(track.end(), field.begin(), field.end());
        write_nibbles(track);
        sw(kDrive2);  // the other drive works
        sw(kQ7L);
        EXPECT_EQ(decode_stream(read_nibbles_for_test(387 * 17)).size(), 16u);
        sw(kDrive1);
        stop_card();
        EXPECT_EQ(read_file(dir / c.name), bytes);
        // After stop, the configuration written back still names the refused file for drive 1.
        EXPECT_NE(read_text(dir / "tessary.ini").find(std::string("Drive1=") + c.name),
                  std::string::npos);
        std::filesystem::remove(dir / c.name);
    }
}

TEST_F(ImageRefusalTest, TheDialogSaysWhyAndKeepsTheFile) {
    two_disks();
    const std::vector<uint8_t> flux = woz_with([](auto &o) { o.flux = true; });
    write_file(dir / "flux.woz", flux);
    start_card();
    FakeDialog fake;
    fake.open(&spindle::kDiskDialog, spindle::disk_dialog_handler, nullptr);
    // The message expected here names drive 2, and drive 2 then reads -1, just as a refused drive
    // does at start-up.
    fake.type(5, "flux.woz");
    EXPECT_TRUE(fake.command(7));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].text.find("Drive 2: flux.woz holds FLUX tracks"), std::string::npos)
        << fake.messages[0].text;
    sw(kDrive2);
    sw(kQ7L);
    EXPECT_EQ(sw(kQ6L), -1);
    stop_card();
    EXPECT_EQ(read_file(dir / "flux.woz"), flux);
}

// A FIFO would block whoever opens it until someone writes to it.
TEST_F(ImageRefusalTest, AFifoIsRefusedWithoutWaiting) {
    // The pipe has no writer, so start_card returns only if the card refuses the file without
    // opening it to read.
    ASSERT_EQ(mkfifo((dir / "pipe.dsk").c_str(), 0600), 0);
    config("[twindrive]\nDrive1=pipe.dsk\nDrive2=\n");
    testing::internal::CaptureStderr();
    start_card();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("pipe.dsk is not a regular file"), std::string::npos) << errors;
    sw(kQ7L);
    EXPECT_EQ(sw(kQ6L), -1);
}

TEST_F(ImageRefusalTest, AFileLargerThanAnyDiskIsNotReadAtAll) {
    std::vector<uint8_t> huge = woz_image(pattern_image(1));
    // A valid WOZ padded with zeros to 3 × 2^20 = 3145728 bytes; the message must give that exact
    // size.
    huge.resize(3u << 20, 0);
    write_file(dir / "huge.woz", huge);
    config("[twindrive]\nDrive1=huge.woz\nDrive2=\n");
    testing::internal::CaptureStderr();
    start_card();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("huge.woz is 3145728 bytes, larger than any 5.25-inch disk image"),
              std::string::npos)
        << errors;
}

}  // namespace
}  // namespace spindle_test
