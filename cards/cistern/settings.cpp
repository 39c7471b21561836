// Unit image names in the "cistern" section of the configuration file.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mass_storage.h"
#include "platform/profile.h"

namespace cistern {

namespace {

constexpr const char *kSection = "cistern";
struct NamedUnit {
    const char *key;
    const char *default_name;
};
// Units 2 and 3 (the mirrored drives) have no key and never an image.
constexpr NamedUnit kNamedUnits[] = {{"Drive1", "disk7a.hdv"}, {"Drive2", "disk7b.hdv"}};

}  // namespace

void load_unit_names() {
    char path[1024];
    bool have_path = profile_config_path(path, sizeof path);
    for (int i = 0; i < kUnitCount; ++i) {
        card.units[i].image_name[0] = '\0';
        card.units[i].name_refused = false;
    }
    if (!have_path) return;
    for (int i = 0; i < 2; ++i) {
        char value[256];
        std::size_t length = profile_get_string(
            kSection, kNamedUnits[i].key, kNamedUnits[i].default_name, value, sizeof value, path);
        if (length == 0) continue;
        StorageUnit &unit = card.units[i];
        if (length > static_cast<std::size_t>(kNameMax)) {
            std::fprintf(stderr, "cistern: %s: image name longer than %d characters: %s\n",
                         kNamedUnits[i].key, kNameMax, value);
            unit.name_refused = true;
            continue;
        }
        std::memcpy(unit.image_name, value, length + 1);
    }
}

const char *unit_key(int unit) { return unit < 2 ? kNamedUnits[unit].key : ""; }

void save_unit_names() {
    char path[1024];
    if (!profile_config_path(path, sizeof path)) {
        std::fprintf(stderr, "cistern: could not save settings: current directory unknown\n");
        return;
    }
    for (int i = 0; i < 2; ++i) {
        // A refused name stays in the file as the user wrote it.
        if (card.units[i].name_refused) continue;
        if (!profile_write_string(kSection, kNamedUnits[i].key, card.units[i].image_name, path)) {
            std::fprintf(stderr, "cistern: could not save settings to %s: %s\n", path,
                         std::strerror(errno));
            return;
        }
    }
}

}  // namespace cistern
