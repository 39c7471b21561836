// Card settings in the "chorus" section of the configuration file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chorus_card.h"
#include "platform/profile.h"

namespace chorus {

namespace {
constexpr const char *kSection = "chorus";
constexpr int kDefaultVolume = 100;
}  // namespace

// Volume: 0-100 percent of the loudest the card can be; anything else gets
// a one-line warning and the default.
void load_settings() {
    card.volume = kDefaultVolume;
    char path[1024];
    if (!profile_config_path(path, sizeof path)) return;
    char value[256];
    if (profile_get_string(kSection, "Volume", "", value, sizeof value, path) == 0) return;
    char *end = nullptr;
    errno = 0;
    long volume = std::strtol(value, &end, 10);
    if (errno != 0 || end == value || *end != '\0' || volume < 0 || volume > 100) {
        std::fprintf(stderr, "chorus: Volume=%s is not a number from 0 to 100; using %d\n", value,
                     kDefaultVolume);
        return;
    }
    card.volume = static_cast<int>(volume);
}

void save_settings() {
    char path[1024];
    char volume[16];
    std::snprintf(volume, sizeof volume, "%d", card.volume);
    if (!profile_config_path(path, sizeof path) ||
        !profile_write_string(kSection, "Volume", volume, path)) {
        std::fprintf(stderr, "chorus: could not save settings to %s: %s\n", kConfigFileName,
                     std::strerror(errno));
    }
}

}  // namespace chorus
