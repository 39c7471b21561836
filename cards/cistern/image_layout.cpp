// Where the blocks of an image file lie: raw block images from offset 0, and
// 2IMG images (.2mg) after their 64-byte header, as the header says.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mass_storage.h"

namespace cistern {

namespace {

constexpr int kHeaderSize = 64;
constexpr uint32_t kProdosOrder = 1;
constexpr uint32_t kLockedFlag = 0x80000000u;

uint32_t little_endian(const uint8_t *bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

bool named_2mg(const char *name) {
    std::size_t length = std::strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".2mg") == 0;
}

const char *two_img_layout(const uint8_t *header, int64_t file_size, ImageLayout *layout) {
    uint32_t header_size = little_endian(header + 8, 2);
    uint32_t format = little_endian(header + 12, 4);
    uint32_t flags = little_endian(header + 16, 4);
    uint32_t blocks = little_endian(header + 20, 4);
    uint32_t offset = little_endian(header + 24, 4);
    int64_t length = little_endian(header + 28, 4);
    if (format == 0) return "2IMG image of a DOS-order 5.25-inch disk (for the Disk II card)";
    if (format == 2) return "2IMG image of a nibble disk (for the Disk II card)";
    if (format != kProdosOrder) return "2IMG image of an unknown format";
    if (header_size < kHeaderSize || offset < header_size) return "damaged 2IMG header";
    // Some writers leave the length 0 and give the block count alone.
    if (length == 0) length = int64_t{blocks} * kBlockSize;
    if (length == 0) return "2IMG image without blocks";
    if (offset + length > file_size) return "2IMG data runs past the end of the file";
    layout->data_offset = offset;
    layout->data_length = length;
    layout->fixed_length = true;
    layout->locked = (flags & kLockedFlag) != 0;
    return nullptr;
}

}  // namespace

const char *find_image_layout(int file, int64_t file_size, const char *name, ImageLayout *layout) {
    uint8_t header[kHeaderSize] = {};
    ssize_t got = file_size >= kHeaderSize ? pread(file, header, sizeof header, 0) : 0;
    if (got < 0) return std::strerror(errno);
    // The header decides, whatever the name: a 2IMG file read as raw blocks
    // would be written 64 bytes off and damaged.
    if (got == kHeaderSize && std::memcmp(header, "2IMG", 4) == 0)
        return two_img_layout(header, file_size, layout);
    if (named_2mg(name)) return "no 2IMG header";
    layout->data_offset = 0;
    layout->data_length = file_size;
    layout->fixed_length = false;
    layout->locked = false;
    return nullptr;
}

}  // namespace cistern
