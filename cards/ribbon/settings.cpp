// Printer settings in the "ribbon" section of the configuration file.
#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/profile.h"
#include "printer_card.h"

namespace ribbon {

namespace {
constexpr const char *kSection = "ribbon";
constexpr const char *kDefaultFile = "printer.txt";
}  // namespace

void load_settings() {
    std::strcpy(card.lpt_file, kDefaultFile);
    card.add_linefeeds = false;
    char path[1024];
    if (!profile_config_path(path, sizeof path)) return;
    char value[256];
    if (profile_get_string(kSection, "LptFile", kDefaultFile, value, sizeof value, path) > 0)
        std::strcpy(card.lpt_file, value);
    // Only "Off" turns line feeds off; any other text, even none, turns them on.
    profile_get_string(kSection, "LineFeeds", "Off", value, sizeof value, path);
    card.add_linefeeds = strcasecmp(value, "Off") != 0;
}

void save_settings() {
    char path[1024];
    if (!profile_config_path(path, sizeof path) ||
        !profile_write_string(kSection, "LptFile", card.lpt_file, path) ||
        !profile_write_string(kSection, "LineFeeds", card.add_linefeeds ? "On" : "Off", path)) {
        std::fprintf(stderr, "ribbon: could not save settings to %s: %s\n", kConfigFileName,
                     std::strerror(errno));
    }
}

}  // namespace ribbon
