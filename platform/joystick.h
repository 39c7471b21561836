// PC joysticks over the Linux joystick device (/dev/input/js0, js1).
//
// A device is opened once, at its first position query, and read without
// blocking: every query drains the events waiting since the last one, so the
// position it reports is current. A device that is absent, or goes away, is
// reported unplugged and is not looked for again.
#pragma once

#include <cstdint>

struct JoystickPosition {
    std::uint32_t x, y, z;  // 0 (left, up) .. 65535 (right, down); 32768 centred
    std::uint32_t buttons;  // bit n: button n held
};

// The result of a query of a joystick that is not connected.
inline constexpr int kJoystickUnplugged = 167;

// Number of joysticks the layer can serve: js0 and js1.
unsigned joystick_device_count();

// Fills `position` from joystick `id` (0 or 1). Returns 0, or
// kJoystickUnplugged, leaving `position` as it was.
int joystick_get_position(unsigned id, JoystickPosition *position);

// Uses another device file for joystick `id` (a test's pipe); closes the
// present one. Null restores "/dev/input/js<id>".
void joystick_set_device_path(unsigned id, const char *path);

// Closes every open device and forgets what was found.
void joystick_close_all();
