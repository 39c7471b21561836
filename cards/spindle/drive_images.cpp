// Opening and closing the drives' image files. An image that may not be
// written is still read, with the drive reporting the disk write-protected.
#include <sys/stat.h>

#include <cerrno>

#include "disk_state.h"

namespace spindle {

int open_drive_image(int drive_index) {
    DiskDrive &drive = g_spindle.controller.drives[drive_index];
    const char *name = g_spindle.drive_names[drive_index];
    drive.image = nullptr;
    drive.write_protected = false;
    if (name[0] == '\0') return 0;
    FILE *image = std::fopen(name, "r+b");
    bool read_only = false;
    if (!image) {
        int update_error = errno;
        image = std::fopen(name, "rb");
        if (!image) return errno ? errno : update_error;
        read_only = true;
    }
    struct stat info;
    if (fstat(fileno(image), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(image);
        return EISDIR;
    }
    drive.image = image;
    drive.write_protected = read_only;
    return 0;
}

void close_drive_image(int drive_index) {
    DiskDrive &drive = g_spindle.controller.drives[drive_index];
    if (drive.image) std::fclose(drive.image);
    drive.image = nullptr;
    drive.write_protected = false;
}

}  // namespace spindle
