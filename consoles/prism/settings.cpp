/*
 * Reads the [prism] settings once from the profile file, turning each key's text into a Settings
 * field; missing or empty keys keep the defaults, and unknown words are reported on stderr and
 * otherwise ignored.
 */
#include "consoles/prism/settings.h"

#include <strings.h>

#include <cstdio>

#include "platform/profile.h"

namespace prism {
namespace {

constexpr const char *section = "prism";

// The value of `key`, or "" when it is missing or empty.
void value_of(const char *key, char *out, std::size_t size) {
    char path[4096];
    // Without a profile path every key reads as empty, which gives every default.
    if (!profile_config_path(path, sizeof path)) {
        out[0] = 0;
        return;
    }
    profile_get_string(section, key, "", out, size, path);
}

// Words match regardless of case, so green, GREEN and Green all count.
bool is(const char *value, const char *word) { return strcasecmp(value, word) == 0; }

void warn(const char *key, const char *value, const char *fallback) {
    std::fprintf(stderr, "[prism] %s=%s is not known; using %s\n", key, value, fallback);
}

bool on_off(const char *key, bool fallback) {
    char v[256];
    value_of(key, v, sizeof v);
    if (!v[0]) return fallback;
    if (is(v, "On")) return true;
    if (is(v, "Off")) return false;
    warn(key, v, fallback ? "On" : "Off");
    return fallback;
}

}  // namespace

Settings read_settings() {
    // In field order: the colour monitor, Soft off, IntegerScale on, the controller as joystick.
    Settings s{Monitor::colour, false, true, JoystickSource::controller};
    char v[256];
    value_of("Monitor", v, sizeof v);
    // Both spellings of colour are accepted; any unknown word keeps the initializer's colour after
    // the warning.
    if (!v[0] || is(v, "Colour") || is(v, "Color"))
        s.monitor = Monitor::colour;
    else if (is(v, "White"))
        s.monitor = Monitor::white;
    else if (is(v, "Green"))
        s.monitor = Monitor::green;
    else if (is(v, "Amber"))
        s.monitor = Monitor::amber;
    else
        warn("Monitor", v, "Colour");
    s.soft = on_off("Soft", false);
    s.integer_scale = on_off("IntegerScale", true);
    // Joystick follows the same pattern: empty means Controller, and an unknown word warns and
    // keeps Controller.
    value_of("Joystick", v, sizeof v);
    if (!v[0] || is(v, "Controller"))
        s.joystick = JoystickSource::controller;
    else if (is(v, "Mouse"))
        s.joystick = JoystickSource::mouse;
    else if (is(v, "None"))
        s.joystick = JoystickSource::none;
    else
        warn("Joystick", v, "Controller");
    return s;
}

}  // namespace prism
