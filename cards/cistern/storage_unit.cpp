// One unit of the mass storage card: an image file of 512-byte blocks,
// accessed with unbuffered descriptor I/O so that a WRITE is in the file
// when the command returns.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mass_storage.h"
#include "platform/regular_file.h"

namespace cistern {

namespace {

constexpr int64_t kFormattedSize = int64_t{kMaxBlocks} * kBlockSize;

// pread/pwrite may move fewer bytes than asked; go on until done, the end of
// the file, or an error (-1 with errno set, when nothing else was read).
ssize_t read_fully(int file, uint8_t *data, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t got = pread(file, data + done, count - done, offset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool write_fully(int file, const uint8_t *data, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t put = pwrite(file, data + done, count - done, offset + done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// A failing image (a full disk) would fail every block of a pass: say so
// once, count the rest, and give the count when the image is closed.
uint8_t transfer_failed(StorageUnit &unit, const char *what, unsigned block) {
    if (unit.failures++ == 0) {
        std::fprintf(stderr,
                     "cistern: %s: could not %s %u: %s (further failures are only counted)\n",
                     unit.image_name, what, block, std::strerror(errno));
    }
    return kIoError;
}

bool read_only_error(int error) { return error == EACCES || error == EROFS || error == EPERM; }

int64_t block_offset(const StorageUnit &unit) { return int64_t{unit.block} * kBlockSize; }

}  // namespace

const char *open_unit_image(StorageUnit &unit) {
    unit.file = -1;
    unit.size = 0;
    unit.data_offset = 0;
    unit.fixed_length = false;
    unit.write_protected = false;
    unit.buffer_valid = false;
    unit.received_writes = false;
    unit.failures = 0;
    unit.accessed = false;
    unit.last_wrote = false;
    if (unit.image_name[0] == '\0') return nullptr;
    // Never created here, and never a FIFO or a device: those could block
    // the machine or take blocks that can never be read back.
    const char *why = nullptr;
    int file = open_regular_file(unit.image_name, O_RDWR, &why);
    bool read_only = false;
    if (file < 0 && read_only_error(errno)) {
        file = open_regular_file(unit.image_name, O_RDONLY, &why);
        read_only = file >= 0;
    }
    if (file < 0) return why;
    struct stat info;
    ImageLayout layout{};
    const char *refused = fstat(file, &info) != 0
                              ? std::strerror(errno)
                              : find_image_layout(file, info.st_size, unit.image_name, &layout);
    if (refused) {
        close(file);
        return refused;
    }
    unit.file = file;
    unit.size = layout.data_length;
    unit.data_offset = layout.data_offset;
    unit.fixed_length = layout.fixed_length;
    unit.read_only = read_only;
    unit.write_protected = read_only || layout.locked;
    unit.device = info.st_dev;
    unit.inode = info.st_ino;
    return nullptr;
}

void open_unit(StorageUnit &unit, const char *key) {
    const char *why = open_unit_image(unit);
    if (why) {
        std::fprintf(stderr, "cistern: %s: %s: %s; the unit stays empty\n", key, unit.image_name,
                     why);
        return;
    }
    if (unit.write_protected) {
        std::fprintf(stderr, "cistern: %s: %s: %s; used write-protected\n", key, unit.image_name,
                     unit.read_only ? "not writable" : "locked");
    }
}

void replace_unit_image(StorageUnit &unit, StorageUnit &fresh) {
    // The same file again must not be deleted as the old unit's empty image.
    bool same_file = fresh.file >= 0 && unit.file >= 0 && fresh.device == unit.device &&
                     fresh.inode == unit.inode;
    close_unit(unit, !same_file);
    std::memcpy(unit.image_name, fresh.image_name, sizeof unit.image_name);
    unit.name_refused = false;
    unit.file = fresh.file;
    unit.size = fresh.size;
    unit.data_offset = fresh.data_offset;
    unit.fixed_length = fresh.fixed_length;
    unit.read_only = fresh.read_only;
    unit.write_protected = fresh.write_protected;
    unit.device = fresh.device;
    unit.inode = fresh.inode;
    unit.buffer_valid = false;
    unit.received_writes = false;
    unit.failures = 0;
    fresh.file = -1;
}

void close_unit(StorageUnit &unit, bool may_delete) {
    if (unit.file < 0) return;
    // Only the very file opened, empty then and now, and never written: a
    // file copied or moved to that name meanwhile is the user's and stays.
    struct stat opened, named;
    bool still_empty = may_delete && unit.size == 0 && !unit.received_writes &&
                       fstat(unit.file, &opened) == 0 && opened.st_size == 0 &&
                       stat(unit.image_name, &named) == 0 && named.st_dev == unit.device &&
                       named.st_ino == unit.inode && named.st_size == 0;
    // Written blocks can still fail on their way to the disk (a full disk, a
    // network file system); the last chance to say so is here.
    int error = !unit.received_writes || fsync(unit.file) == 0 ? 0 : errno;
    if (close(unit.file) != 0 && error == 0 && unit.received_writes) error = errno;
    unit.file = -1;
    if (error != 0) {
        std::fprintf(stderr, "cistern: %s: could not finish writing the image: %s\n",
                     unit.image_name, std::strerror(error));
    }
    if (unit.failures > 0) {
        std::fprintf(stderr, "cistern: %s: %ld block transfer%s failed in all\n", unit.image_name,
                     unit.failures, unit.failures == 1 ? "" : "s");
    }
    if (still_empty) unlink(unit.image_name);
}

uint8_t status_blocks(const StorageUnit &unit, uint16_t *blocks) {
    if (unit.file < 0) return kNoDevice;
    // An empty image is a new device for ProDOS to format: the largest one.
    if (unit.size == 0) {
        *blocks = kMaxBlocks;
        return kNoError;
    }
    // Larger images than the block numbers reach show as the largest device.
    int64_t count = unit.size / kBlockSize;
    *blocks = static_cast<uint16_t>(count > kMaxBlocks ? kMaxBlocks : count);
    return kNoError;
}

uint8_t read_block(StorageUnit &unit) {
    if (unit.buffer_valid) return kNoError;
    if (unit.file < 0) return kNoDevice;
    // A raw image ends where its file ends now (WRITE may have extended it);
    // a 2IMG image where its header says.
    int64_t start = block_offset(unit);
    size_t wanted = kBlockSize;
    if (unit.fixed_length) {
        if (start >= unit.size) return kIoError;
        if (unit.size - start < kBlockSize) wanted = static_cast<size_t>(unit.size - start);
    }
    uint8_t block[kBlockSize] = {};
    ssize_t got = read_fully(unit.file, block, wanted, unit.data_offset + start);
    if (got < 0) return transfer_failed(unit, "read block", unit.block);
    if (got == 0) return kIoError;  // past the end: there is no such block
    // The part of a last, short block that the file lacks reads as zeros.
    std::memcpy(unit.buffer, block, kBlockSize);
    unit.buffer_valid = true;
    return kNoError;
}

uint8_t write_block(StorageUnit &unit) {
    if (unit.file < 0) return kNoDevice;
    if (unit.write_protected) return kWriteProtected;
    int64_t start = block_offset(unit);
    // A 2IMG image never grows into what follows its data.
    if (unit.fixed_length && start + kBlockSize > unit.size) return kIoError;
    unit.received_writes = true;
    if (!write_fully(unit.file, unit.buffer, kBlockSize, unit.data_offset + start))
        return transfer_failed(unit, "write block", unit.block);
    return kNoError;
}

uint8_t format_unit(StorageUnit &unit) {
    if (unit.file < 0) return kNoDevice;
    if (unit.write_protected) return kWriteProtected;
    // A 2IMG image keeps the size its header gives.
    if (unit.fixed_length) return kNoError;
    struct stat info;
    if (fstat(unit.file, &info) != 0)
        return transfer_failed(unit, "format up to block", kMaxBlocks - 1);
    // Grow to the full 65535 blocks by writing its last byte; an image that is
    // already that large keeps every byte it has.
    unit.received_writes = true;
    if (info.st_size < kFormattedSize &&
        !write_fully(unit.file, unit.buffer, 1, kFormattedSize - 1))
        return transfer_failed(unit, "format up to block", kMaxBlocks - 1);
    unit.size = kFormattedSize;
    return kNoError;
}

}  // namespace cistern
