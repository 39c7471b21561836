// Sector images (.dsk, .do, .po): whole tracks of sixteen 256-byte sectors,
// stored in DOS 3.3 or ProDOS logical sector order.
#include <cstdio>
#include <cstring>

#include "disk_image.h"

namespace spindle {

namespace {

// Physical sector P holds logical sector k...[P] of each operating system.
constexpr uint8_t kDosSectorOfPhysical[16] = {0x0, 0x7, 0xE, 0x6, 0xD, 0x5, 0xC, 0x4,
                                              0xB, 0x3, 0xA, 0x2, 0x9, 0x1, 0x8, 0xF};
constexpr uint8_t kProdosSectorOfPhysical[16] = {0x0, 0x8, 0x1, 0x9, 0x2, 0xA, 0x3, 0xB,
                                                 0x4, 0xC, 0x5, 0xD, 0x6, 0xE, 0x7, 0xF};

constexpr std::size_t kBlockSize = 512;
constexpr std::size_t kVolumeDirectoryBlock = 2;

bool prodos_name_char(uint8_t c, bool first) {
    if (c >= 'A' && c <= 'Z') return true;
    return !first && ((c >= '0' && c <= '9') || c == '.');
}

// The key block of a ProDOS volume directory: no previous block, storage
// type $F with a sound volume name, and the fixed entry geometry.
bool is_volume_directory_key(const uint8_t *block) {
    if (block[0] != 0 || block[1] != 0) return false;
    if ((block[4] & 0xF0) != 0xF0) return false;
    int name_length = block[4] & 0x0F;
    if (name_length == 0) return false;
    for (int i = 0; i < name_length; ++i)
        if (!prodos_name_char(block[5 + i], i == 0)) return false;
    constexpr int kEntryLength = 0x23, kEntriesPerBlock = 0x24;
    return block[kEntryLength] == 0x27 && block[kEntriesPerBlock] == 0x0D;
}

}  // namespace

bool read_sector_image(std::size_t size, SectorOrder order, const char *format, ImageLayout &layout,
                       Refusal &why) {
    if (size % kSectorTrackBytes != 0 || size < kFewestTracks * kSectorTrackBytes ||
        size > kMostTracks * kSectorTrackBytes) {
        std::snprintf(
            why.text, sizeof why.text,
            "is %zu bytes; a %s image holds 35 to 40 tracks of 4096 bytes (143360 for 35)", size,
            format);
        return false;
    }
    std::memset(&layout, 0, sizeof layout);
    layout.kind = ImageKind::Sectors;
    layout.order = order;
    layout.volume = kStandardVolume;
    layout.tracks = static_cast<int>(size / kSectorTrackBytes);
    layout.data_length = static_cast<uint32_t>(size);
    return true;
}

SectorOrder sector_order_of_dsk(const uint8_t *bytes, std::size_t size) {
    std::size_t at = kVolumeDirectoryBlock * kBlockSize;
    if (size >= at + kBlockSize && is_volume_directory_key(bytes + at)) return SectorOrder::Prodos;
    return SectorOrder::Dos;
}

uint32_t sector_offset(const ImageLayout &layout, int track, int physical) {
    const uint8_t *logical =
        layout.order == SectorOrder::Dos ? kDosSectorOfPhysical : kProdosSectorOfPhysical;
    return layout.data_offset + static_cast<uint32_t>(track) * kSectorTrackBytes +
           logical[physical & 15] * static_cast<uint32_t>(kImageSectorSize);
}

}  // namespace spindle
