// The drives' image names in section "twindrive" of the configuration file:
// read when the card starts, written back, changed or not, when it stops.
#include <cerrno>
#include <cstring>

#include "disk_state.h"
#include "platform/profile.h"

namespace spindle {

namespace {

constexpr const char *kSection = "twindrive";
constexpr const char *kKeys[kDriveCount] = {"Drive1", "Drive2"};
constexpr const char *kDefaultNames[kDriveCount] = {"disk6a.dsk", "disk6b.dsk"};
constexpr int kProfileValueSize = 256;

}  // namespace

void read_drive_names() {
    if (!profile_config_path(g_spindle.config_path, sizeof g_spindle.config_path))
        g_spindle.config_path[0] = '\0';
    for (int d = 0; d < kDriveCount; ++d) {
        char value[kProfileValueSize];
        // A key present but empty leaves the name empty: the drive starts empty.
        if (profile_get_string(kSection, kKeys[d], kDefaultNames[d], value, sizeof value,
                               g_spindle.config_path) > 0)
            std::memcpy(g_spindle.drive_names[d], value, std::strlen(value) + 1);
    }
}

void save_drive_names() {
    if (g_spindle.config_path[0] == '\0') {
        std::fprintf(stderr, "Disk ][: the current directory is unknown; drive names not saved\n");
        return;
    }
    for (int d = 0; d < kDriveCount; ++d) {
        if (!profile_write_string(kSection, kKeys[d], g_spindle.drive_names[d], g_spindle.config_path)) {
            std::fprintf(stderr, "Disk ][: could not save %s to %s: %s\n", kKeys[d],
                         g_spindle.config_path, std::strerror(errno));
        }
    }
}

}  // namespace spindle
