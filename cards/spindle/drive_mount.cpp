// A disk put into a drive from outside the card's dialog (a file dropped on
// a window, a front end): the dialog's checks, but a refused image leaves
// the drive with the disk it had. The name reaches the configuration file
// at shutdown, as a name chosen in the dialog does.
#include <cstdio>
#include <cstring>

#include "disk_state.h"

namespace spindle {

int mount_image(int drive, const char *path) {
    if (drive < 1 || drive > kDriveCount) {
        std::fprintf(stderr, "Disk ][: there is no drive %d\n", drive);
        return TESSARY_FAIL;
    }
    if (!path || path[0] == '\0') {
        std::fprintf(stderr, "Disk ][: drive %d: no image named; the drive keeps its disk\n",
                     drive);
        return TESSARY_FAIL;
    }
    if (std::strlen(path) >= static_cast<std::size_t>(kNameSize)) {
        std::fprintf(
            stderr,
            "Disk ][: drive %d: the name is longer than %d characters; the drive keeps its disk\n",
            drive, kNameSize - 1);
        return TESSARY_FAIL;
    }
    OpenImage *image = nullptr;
    Refusal why;
    if (acquire_image(path, image, why) != OpenResult::Opened) {
        std::fprintf(stderr, "Disk ][: drive %d: %s %s; the drive keeps its disk\n", drive, path,
                     why.text);
        return TESSARY_FAIL;
    }
    int index = drive - 1;
    insert_image(index, image);  // the old image is written out and let go
    std::memcpy(g_spindle.drive_names[index], path, std::strlen(path) + 1);
    g_spindle.name_refused[index] = false;
    return TESSARY_OK;
}

}  // namespace spindle
