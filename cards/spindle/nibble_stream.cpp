// The nibble stream: for a sector image, the sectors of the track under the
// head, built one at a time as the disk software reads them; nibble and bit
// images hand out their own tracks (bit_stream.cpp).
#include <cstring>

#include "disk_state.h"
#include "gcr.h"

namespace spindle {

namespace {

constexpr int kAddressGap = 16;
constexpr int kDataGap = 8;

uint8_t *put(uint8_t *out, uint8_t value, int count) {
    std::memset(out, value, static_cast<size_t>(count));
    return out + count;
}

uint8_t *put3(uint8_t *out, uint8_t a, uint8_t b, uint8_t c) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    return out + 3;
}

}  // namespace

void read_image_sector(DiskDrive &drive, int track, int image_sector, uint8_t out[kSectorSize]) {
    const OpenImage &image = *drive.image;
    std::memcpy(out, image.bytes + sector_offset(image.layout, track, kSectorSkew[image_sector]),
                kSectorSize);
}

void build_sector_nibbles(DiskDrive &drive) {
    uint8_t physical = kSectorSkew[drive.sector];
    uint8_t volume = drive.image->layout.volume;
    uint8_t track = static_cast<uint8_t>(drive.track);
    uint8_t *out = drive.nibbles;
    out = put(out, 0xFF, kAddressGap);
    out = put3(out, 0xD5, 0xAA, 0x96);
    encode_4and4(volume, out);
    encode_4and4(track, out + 2);
    encode_4and4(physical, out + 4);
    encode_4and4(static_cast<uint8_t>(volume ^ track ^ physical), out + 6);
    out += 8;
    out = put3(out, 0xDE, 0xAA, 0xEB);
    out = put(out, 0xFF, kDataGap);
    out = put3(out, 0xD5, 0xAA, 0xAD);
    uint8_t data[kSectorSize];
    read_image_sector(drive, drive.track, drive.sector, data);
    encode_6and2(data, out);
    out += kDataFieldNibbles;
    out = put3(out, 0xDE, 0xAA, 0xEB);
    *out = 0;  // end mark: every nibble is nonzero
}

int next_nibble(DiskDrive &drive) {
    if (!drive.image) return -1;
    if (!g_spindle.controller.read_mode) return 0;
    if (drive.image->layout.kind != ImageKind::Sectors) return next_track_nibble(drive);
    // Where the image has no track the head reads noise, never a sector.
    if (!drive.track_bytes) return noise_nibble();
    if (!drive.cursor || *drive.cursor == 0) {
        drive.sector = drive.sector == 0 ? kSectorsPerTrack - 1 : drive.sector - 1;
        drive.address_sector = kNoSector;
        build_sector_nibbles(drive);
        drive.cursor = drive.nibbles;
    }
    if (drive.cursor - drive.nibbles == kAddressFieldRead) drive.address_sector = drive.sector;
    return *drive.cursor++;
}

}  // namespace spindle
