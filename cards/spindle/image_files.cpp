// Image files: opened only when they are regular files, read whole into
// memory and checked by the image layer before a drive uses them; what the
// drives write goes back into the same bytes of the file, never past its end.
// A file in both drives is one image, shared.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "disk_state.h"
#include "platform/regular_file.h"

namespace spindle {

namespace {

OpenImage *shared_image(const struct stat &info) {
    for (OpenImage &image : g_spindle.images)
        if (image.users > 0 && image.device == info.st_dev && image.inode == info.st_ino)
            return &image;
    return nullptr;
}

OpenImage *free_image() {
    for (OpenImage &image : g_spindle.images)
        if (image.users == 0) return &image;
    return nullptr;
}

bool read_whole(int fd, uint8_t *out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = pread(fd, out + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool write_whole(int fd, const uint8_t *data, std::size_t length, off_t offset) {
    std::size_t done = 0;
    while (done < length) {
        ssize_t put = pwrite(fd, data + done, length - done, offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

OpenResult refuse(Refusal &why, const char *what, const char *reason) {
    std::snprintf(why.text, sizeof why.text, "%s%s", what, reason);
    return OpenResult::Refused;
}

// The first failure of an image gets a line; the rest are counted.
void report_write_failure(OpenImage &image) {
    if (image.failed_writes++ == 0)
        std::fprintf(stderr, "Disk ][: %s: could not be written: %s\n", image.name,
                     std::strerror(errno));
}

// Opens and checks the file; the slot is filled only for a usable image.
OpenResult load_image(const char *name, OpenImage &slot, Refusal &why) {
    const char *reason = nullptr;
    bool read_only = false;
    int fd = open_regular_file(name, O_RDWR, &reason);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = open_regular_file(name, O_RDONLY, &reason);
        read_only = true;
    }
    if (fd < 0) {
        if (errno == ENOENT) {
            refuse(why, "cannot be opened: ", reason);
            return OpenResult::Missing;
        }
        if (errno == EISDIR || errno == EINVAL) return refuse(why, "", reason);
        return refuse(why, "cannot be opened: ", reason);
    }
    struct stat info;
    OpenResult result = OpenResult::Opened;
    if (fstat(fd, &info) != 0) {
        result = refuse(why, "cannot be examined: ", std::strerror(errno));
    } else if (static_cast<std::size_t>(info.st_size) > kLargestImage) {
        std::snprintf(why.text, sizeof why.text,
                      "is %lld bytes, larger than any 5.25-inch disk image",
                      static_cast<long long>(info.st_size));
        result = OpenResult::Refused;
    } else if (!read_whole(fd, slot.bytes, static_cast<std::size_t>(info.st_size))) {
        result = refuse(why, "cannot be read: ", errno ? std::strerror(errno) : "it got shorter");
    } else if (!identify_image(name, slot.bytes, static_cast<std::size_t>(info.st_size),
                               slot.layout, why)) {
        result = OpenResult::Refused;
    }
    if (result != OpenResult::Opened) {
        close(fd);
        return result;
    }
    slot.fd = fd;
    slot.users = 1;
    slot.read_only = read_only;
    slot.device = info.st_dev;
    slot.inode = info.st_ino;
    slot.size = static_cast<std::size_t>(info.st_size);
    slot.dirty_from = slot.dirty_to = 0;
    slot.failed_writes = 0;
    std::snprintf(slot.name, sizeof slot.name, "%s", name);
    return OpenResult::Opened;
}

}  // namespace

OpenResult acquire_image(const char *name, OpenImage *&image, Refusal &why) {
    image = nullptr;
    why.text[0] = '\0';
    if (name[0] == '\0') return OpenResult::NoName;
    // The same file as a drive's already: share its image, never a second copy.
    struct stat info;
    if (!names_special_file(name) && stat(name, &info) == 0 && S_ISREG(info.st_mode))
        image = shared_image(info);
    if (image) {
        ++image->users;
        return OpenResult::Opened;
    }
    OpenImage *slot = free_image();
    if (!slot) return refuse(why, "cannot be opened: ", "the drives hold other images");
    OpenResult result = load_image(name, *slot, why);
    if (result == OpenResult::Opened) image = slot;
    return result;
}

void release_image(OpenImage *image) {
    if (!image) return;
    flush_image(*image);
    if (--image->users > 0) return;
    // What the drives wrote can still fail on its way to the disk (a full
    // disk, a network file system); the last chance to say so is here. An
    // image opened for reading only has nothing to lose.
    int error = image->read_only || fsync(image->fd) == 0 ? 0 : errno;
    if (close(image->fd) != 0 && error == 0 && !image->read_only) error = errno;
    if (error != 0) {
        errno = error;
        report_write_failure(*image);
    }
    if (image->failed_writes > 1)
        std::fprintf(stderr, "Disk ][: %s: %d writes failed in all\n", image->name,
                     image->failed_writes);
    image->fd = -1;
}

void insert_image(int drive_index, OpenImage *image) {
    DiskDrive &drive = g_spindle.controller.drives[drive_index];
    OpenImage *old = drive.image;
    drive.image = image;
    drive.write_protected = image && (image->read_only || image->layout.locked);
    drive.latch = 0;
    drive.zero_run = 0;
    drive.shifter = 0;
    drive.hold = 0;
    drive.turning = false;
    // A disk swapped in keeps the head's place, within its own track.
    find_track(drive);
    if (drive.track_length != 0) drive.position %= drive.track_length;
    release_image(old);
}

OpenResult open_drive_image(int drive_index, Refusal &why) {
    insert_image(drive_index, nullptr);
    OpenImage *image = nullptr;
    OpenResult result = acquire_image(g_spindle.drive_names[drive_index], image, why);
    if (result == OpenResult::Opened) insert_image(drive_index, image);
    return result;
}

void close_drive_image(int drive_index) { insert_image(drive_index, nullptr); }

bool store_image_bytes(OpenImage &image, uint32_t offset, const uint8_t *data, uint32_t length) {
    std::memcpy(image.bytes + offset, data, length);
    if (write_whole(image.fd, data, length, offset)) return true;
    report_write_failure(image);
    return false;
}

void mark_image_dirty(OpenImage &image, uint32_t from, uint32_t to) {
    if (image.dirty_from == image.dirty_to) {
        image.dirty_from = from;
        image.dirty_to = to;
        return;
    }
    if (from < image.dirty_from) image.dirty_from = from;
    if (to > image.dirty_to) image.dirty_to = to;
}

void flush_image(OpenImage &image) {
    if (image.dirty_from == image.dirty_to) return;
    uint32_t from = image.dirty_from, to = image.dirty_to;
    image.dirty_from = image.dirty_to = 0;
    bool written = write_whole(image.fd, image.bytes + from, to - from, from);
    if (written && image.layout.kind == ImageKind::Bits) {
        uint32_t crc = woz_crc32(image.bytes + kWozCrcFrom, image.size - kWozCrcFrom);
        for (int i = 0; i < 4; ++i)
            image.bytes[kWozCrcAt + i] = static_cast<uint8_t>(crc >> (8 * i));
        written = write_whole(image.fd, image.bytes + kWozCrcAt, 4, kWozCrcAt);
    }
    if (!written) report_write_failure(image);
}

}  // namespace spindle
