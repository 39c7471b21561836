// The [prism] section of tessary.ini: how the picture looks and what serves
// as the joystick's buttons. Read once at start-up; the keys that change a
// setting while the machine runs do not write it back.
#pragma once

#include "consoles/prism/picture.h"

namespace prism {

enum class JoystickSource : uint8_t { none, controller, mouse };

struct Settings {
    Monitor monitor;          // Monitor=Colour|White|Green|Amber
    bool soft;                // Soft=On|Off (off by default)
    bool integer_scale;       // IntegerScale=On|Off (on by default)
    JoystickSource joystick;  // Joystick=Controller|Mouse|None (controller by default)
};

// Unknown values give a one-line warning and the default.
Settings read_settings();

}  // namespace prism
