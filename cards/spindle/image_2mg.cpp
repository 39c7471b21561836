// 2IMG images (.2mg): a 64-byte header naming the data's format (DOS order,
// ProDOS order or nibbles), where the data lies, and whether the disk is
// locked; the data itself is a sector or nibble image.
#include <cstdio>

#include "disk_image.h"

namespace spindle {

namespace {

constexpr std::size_t kHeaderSize = 64;
constexpr uint32_t kLocked = 1u << 31;
constexpr uint32_t kVolumeValid = 1u << 8;

uint32_t le16(const uint8_t *p) { return p[0] | p[1] << 8; }
// The top byte is widened before the 24-bit shift, so a byte of 0x80 or more cannot shift into the
// sign bit of an int.
uint32_t le32(const uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool read_2mg_image(const uint8_t *bytes, std::size_t size, ImageLayout &layout, Refusal &why) {
    if (size < kHeaderSize || bytes[0] != '2' || bytes[1] != 'I' || bytes[2] != 'M' ||
        bytes[3] != 'G') {
        std::snprintf(why.text, sizeof why.text,
                      "is no 2IMG image: it does not start with a 64-byte 2IMG header");
        return false;
    }
    // The header's fields are little-endian: header size at byte 8, data format at 12, flags at
    // 16, data offset at 24 and data length at 28.
    uint32_t header_size = le16(bytes + 8);
    uint32_t format = le32(bytes + 12), flags = le32(bytes + 16);
    uint32_t offset = le32(bytes + 24), length = le32(bytes + 28);
    // Comparing length with size - offset, after offset <= size holds, avoids any overflow of
    // offset + length. With size 1000 and offset 64, a length of 936 passes and 937 fails.
    if (header_size < kHeaderSize || offset < header_size || offset > size ||
        length > size - offset) {
        std::snprintf(why.text, sizeof why.text,
                      "is damaged: its header places %u data bytes at offset %u of a %zu-byte file",
                      length, offset, size);
        return false;
    }
    bool known = false;
    if (format == 0 || format == 1) {
        SectorOrder order = format == 0 ? SectorOrder::Dos : SectorOrder::Prodos;
        known = read_sector_image(
            length, order, format == 0 ? "2IMG DOS-order" : "2IMG ProDOS-order", layout, why);
        // The volume is taken only when bit 8 of the flags is set; flags 0x1FE give volume 0xFE.
        if (known && (flags & kVolumeValid)) layout.volume = static_cast<uint8_t>(flags & 0xFF);
    } else if (format == 2) {
        known = read_nibble_image(length, layout, why);
    } else {
        std::snprintf(why.text, sizeof why.text, "has an unknown 2IMG data format %u", format);
        return false;
    }
    if (!known) return false;
    // The sector and nibble readers see only the data's length, so the data's place in the file is
    // set here.
    layout.data_offset = offset;
    layout.locked = (flags & kLocked) != 0;
    return true;
}

}  // namespace spindle
