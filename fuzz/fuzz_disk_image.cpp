// The Disk II card's image readers on arbitrary files. The first byte is a
// selector, the rest the file:
//   bits 0-2  the file's name: .dsk .do .po .nib .woz .2mg .2img, or none
//             (then the contents choose the reader)
//   bit 3     zero-fill the file up to a size the headerless formats have,
//   bits 4-6    chosen from kSizes, so small inputs reach their readers
//   bit 7       plus 64 bytes for a 2IMG header
// A refused file gets a reason: one line of text, nothing more. An accepted
// one gets a layout the drive can follow without ever leaving the file: every
// track, sector and bit stream it names lies inside the bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "disk_image.h"

namespace {

using namespace spindle;

constexpr const char *kNames[8] = {"a.dsk", "a.do",  "a.po",   "a.nib",
                                   "a.woz", "a.2mg", "a.2img", "image"};
constexpr std::size_t kSizes[8] = {
    35 * kSectorTrackBytes, 40 * kSectorTrackBytes, 35 * kNibbleTrackBytes,
    40 * kNibbleTrackBytes, 36 * kSectorTrackBytes, 35 * kSectorTrackBytes + 1,
    kLargestImage,          kLargestImage + 1,
};

[[noreturn]] void fail(const char *what, const char *name) {
    std::fprintf(stderr, "disk image %s: %s\n", name, what);
    std::abort();
}

void check_refusal(const Refusal &why, const char *name) {
    const void *end = std::memchr(why.text, '\0', sizeof why.text);
    if (!end) fail("the reason is not a terminated string", name);
    if (why.text[0] == '\0') fail("refused without a reason", name);
    for (const char *c = why.text; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20) fail("the reason is not one line of text", name);
}

bool inside(uint64_t offset, uint64_t length, std::size_t size) {
    return offset <= size && length <= size - offset;
}

void check_layout(const ImageLayout &layout, std::size_t size, const char *name) {
    switch (layout.kind) {
    case ImageKind::Sectors:
    case ImageKind::Nibbles: {
        uint32_t track_bytes =
            layout.kind == ImageKind::Sectors ? kSectorTrackBytes : kNibbleTrackBytes;
        if (layout.tracks < kFewestTracks || layout.tracks > kMostTracks)
            fail("a track count out of range", name);
        if (layout.data_length != static_cast<uint64_t>(layout.tracks) * track_bytes)
            fail("the data length is not the tracks' bytes", name);
        if (!inside(layout.data_offset, layout.data_length, size))
            fail("the tracks run past the file", name);
        if (layout.kind == ImageKind::Sectors)
            for (int track = 0; track < layout.tracks; ++track)
                for (int sector = 0; sector < kImageSectors; ++sector)
                    if (!inside(sector_offset(layout, track, sector), kImageSectorSize, size))
                        fail("a sector lies outside the file", name);
        break;
    }
    case ImageKind::Bits:
        if (layout.woz_version != 1 && layout.woz_version != 2)
            fail("an unknown WOZ version", name);
        if (layout.bit_timing == 0) fail("a bit cell of no time", name);
        for (int q = 0; q < kQuarterTracks; ++q) {
            int index = layout.quarter_track[q];
            if (index == kNoTrack) continue;
            if (index >= kQuarterTracks) fail("a quarter track names a track past the table", name);
            const BitTrack &track = layout.bit_tracks[index];
            if (track.bit_count == 0) fail("a track without bits", name);
            if (!inside(track.offset, (uint64_t{track.bit_count} + 7) / 8, size))
                fail("a bit stream runs past the file", name);
        }
        break;
    default: fail("an unknown image kind", name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    uint8_t selector = data[0];
    const char *name = kNames[selector & 7];
    std::size_t length = size - 1;
    if (selector & 8) {
        std::size_t padded = kSizes[(selector >> 4) & 7] + (selector & 0x80 ? 64 : 0);
        if (padded > length) length = padded;
    }
    // A buffer of exactly the file's size, so a read past its end is caught.
    std::vector<uint8_t> file(data + 1, data + size);
    file.resize(length);
    file.shrink_to_fit();

    ImageLayout layout;
    std::memset(&layout, 0xA5, sizeof layout);
    Refusal why;
    std::memset(why.text, 0xA5, sizeof why.text);
    if (identify_image(name, file.data(), file.size(), layout, why))
        check_layout(layout, file.size(), name);
    else
        check_refusal(why, name);
    return 0;
}
