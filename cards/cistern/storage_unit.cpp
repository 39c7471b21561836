// One unit of the mass storage card: an image file of 512-byte blocks,
// accessed with unbuffered descriptor I/O so that a WRITE is in the file
// when the command returns.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mass_storage.h"

namespace cistern {

namespace {

constexpr int64_t kFormattedSize = int64_t{kMaxBlocks} * kBlockSize;

// pread/pwrite may move fewer bytes than asked; go on until done, the end of
// the file, or an error.
ssize_t read_fully(int file, uint8_t *data, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t got = pread(file, data + done, count - done, offset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool write_fully(int file, const uint8_t *data, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t put = pwrite(file, data + done, count - done, offset + done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

void open_unit(StorageUnit &unit) {
    unit.file = -1;
    unit.size = 0;
    unit.buffer_valid = false;
    unit.received_writes = false;
    if (unit.image_name[0] == '\0') return;
    // Never created here: a missing image leaves the unit empty.
    int file = open(unit.image_name, O_RDWR | O_CLOEXEC);
    if (file < 0) return;
    struct stat info;
    if (fstat(file, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(file);
        return;
    }
    off_t length = lseek(file, 0, SEEK_END);
    unit.file = file;
    unit.size = length > 0 ? length : 0;
}

void close_unit(StorageUnit &unit) {
    if (unit.file < 0) return;
    struct stat info;
    bool still_empty = unit.size == 0 && !unit.received_writes &&
                       fstat(unit.file, &info) == 0 && S_ISREG(info.st_mode) &&
                       info.st_size == 0;
    close(unit.file);
    unit.file = -1;
    if (still_empty) unlink(unit.image_name);
}

uint16_t status_blocks(const StorageUnit &unit) {
    if (unit.size == 0) return kMaxBlocks;
    // Larger images than the block numbers reach show as the largest device.
    int64_t blocks = unit.size / kBlockSize;
    return static_cast<uint16_t>(blocks > kMaxBlocks ? kMaxBlocks : blocks);
}

uint8_t read_block(StorageUnit &unit) {
    if (unit.buffer_valid) return kNoError;
    if (unit.file < 0) return kNoDevice;
    // Past the end of the file the bytes not read keep what the buffer held.
    read_fully(unit.file, unit.buffer, kBlockSize, off_t{unit.block} * kBlockSize);
    unit.buffer_valid = true;
    return kNoError;
}

uint8_t write_block(StorageUnit &unit) {
    if (unit.file < 0) return kNoDevice;
    unit.received_writes = true;
    if (!write_fully(unit.file, unit.buffer, kBlockSize, off_t{unit.block} * kBlockSize))
        return kIoError;
    return kNoError;
}

uint8_t format_unit(StorageUnit &unit) {
    if (unit.file < 0) return kNoDevice;
    struct stat info;
    if (fstat(unit.file, &info) != 0) return kIoError;
    // Grow to the full 65535 blocks by writing its last byte; an image that is
    // already that large keeps every byte it has.
    if (info.st_size < kFormattedSize &&
        !write_fully(unit.file, unit.buffer, 1, kFormattedSize - 1))
        return kIoError;
    unit.size = kFormattedSize;
    return kNoError;
}

}  // namespace cistern
