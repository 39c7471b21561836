// An image put into drive 1 or 2 from outside (a file dropped on a window,
// a front end): opened and checked as at start-up, and on success in the
// unit at once, its name saved at shutdown; refused, the unit keeps its
// image.
#include <cstdio>
#include <cstring>

#include "mass_storage.h"

namespace cistern {

int mount_unit(int drive, const char *path) {
    if (drive < 1 || drive > 2) {
        std::fprintf(stderr, "cistern: there is no drive %d\n", drive);
        return TESSARY_FAIL;
    }
    const char *key = unit_key(drive - 1);
    if (!path || path[0] == '\0') {
        std::fprintf(stderr, "cistern: %s: no image named; the unit keeps its image\n", key);
        return TESSARY_FAIL;
    }
    if (std::strlen(path) > static_cast<std::size_t>(kNameMax)) {
        std::fprintf(
            stderr, "cistern: %s: image name longer than %d characters; the unit keeps its image\n",
            key, kNameMax);
        return TESSARY_FAIL;
    }
    static StorageUnit fresh;
    fresh = StorageUnit{};
    std::memcpy(fresh.image_name, path, std::strlen(path) + 1);
    if (const char *why = open_unit_image(fresh)) {
        std::fprintf(stderr, "cistern: %s: %s: %s; the unit keeps its image\n", key, path, why);
        return TESSARY_FAIL;
    }
    replace_unit_image(card.units[drive - 1], fresh);
    return TESSARY_OK;
}

}  // namespace cistern
