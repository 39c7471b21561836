/*
 * Serves two joystick slots, each opened at its first position query from its own path or
 * "/dev/input/js<id>" and read without blocking. Each query drains the js_event records waiting in
 * the driver into the slot's stored position and copies that out. A failed open, or a read error
 * other than "nothing waiting", reports the slot unplugged. The opened_once flag then stops any
 * further open until joystick_set_device_path or joystick_close_all clears it.
 */
#include "platform/joystick.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr unsigned kDevices = 2;

struct JoystickDevice {
    int fd;            // open device, or -1
    bool opened_once;  // an open was tried: never try again
    char path[256];    // empty: "/dev/input/js<id>"
    JoystickPosition position;
};

struct JoystickLayer {
    JoystickDevice devices[kDevices];
};

// Both slots start closed, untried and on their default path.
JoystickLayer layer = {{{-1, false, "", {}}, {-1, false, "", {}}}};

void close_device(JoystickDevice &device) {
    if (device.fd >= 0) close(device.fd);
    device.fd = -1;
}

// opened_once is set before the open, so a failed open is not tried again at the next query.
bool open_device(unsigned id, JoystickDevice &device) {
    device.opened_once = true;
    char fallback[32];
    const char *path = device.path;
    if (!path[0]) {
        std::snprintf(fallback, sizeof fallback, "/dev/input/js%u", id);
        path = fallback;
    }
    device.fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Until the driver's first events arrive the stick counts as centred.
    device.position = JoystickPosition{32768, 32768, 32768, 0};
    return device.fd >= 0;
}

void apply_event(JoystickPosition &position, const js_event &event) {
    // Removing the INIT flag lets the driver's initial-state events set the position the same way
    // as live ones.
    unsigned type = event.type & ~JS_EVENT_INIT;
    if (type == JS_EVENT_AXIS) {
        // -32767..32767 from the driver; -32768 is possible from some devices.
        std::uint32_t scaled = static_cast<std::uint32_t>(event.value + 32768);
        if (event.number == 0)
            position.x = scaled;
        else if (event.number == 1)
            position.y = scaled;
        else if (event.number == 2)
            position.z = scaled;
    } else if (type == JS_EVENT_BUTTON && event.number < 32) {
        // Only buttons 0..31 fit the mask; higher numbers are skipped.
        std::uint32_t bit = std::uint32_t{1} << event.number;
        position.buttons = event.value ? (position.buttons | bit) : (position.buttons & ~bit);
    }
}

// Reads every event waiting on the device. False when the device is gone.
bool drain_events(JoystickDevice &device) {
    for (;;) {
        js_event events[16];
        ssize_t got = read(device.fd, events, sizeof events);
        if (got < 0) {
            if (errno == EINTR) continue;
            // EAGAIN means the queue is empty and the device is still there. Any other error
            // counts as the device gone.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        std::size_t count = static_cast<std::size_t>(got) / sizeof(js_event);
        for (std::size_t i = 0; i < count; ++i) apply_event(device.position, events[i]);
        // A short read means nothing more is waiting; a full buffer may have left events behind,
        // so the loop reads again.
        if (static_cast<std::size_t>(got) < sizeof events) return true;
    }
}

}  // namespace

unsigned joystick_device_count() { return kDevices; }

int joystick_get_position(unsigned id, JoystickPosition *position) {
    if (id >= kDevices) return kJoystickUnplugged;
    JoystickDevice &device = layer.devices[id];
    if (device.fd < 0) {
        if (device.opened_once || !open_device(id, device)) return kJoystickUnplugged;
    }
    // A closed slot keeps opened_once, so later queries report it unplugged without trying to open
    // it again.
    if (!drain_events(device)) {
        close_device(device);
        return kJoystickUnplugged;
    }
    *position = device.position;
    return 0;
}

void joystick_set_device_path(unsigned id, const char *path) {
    if (id >= kDevices) return;
    JoystickDevice &device = layer.devices[id];
    close_device(device);
    // Clearing opened_once makes the next query open the new path. A null path leaves it empty,
    // which selects "/dev/input/js<id>".
    device.opened_once = false;
    std::snprintf(device.path, sizeof device.path, "%s", path ? path : "");
}

void joystick_close_all() {
    for (JoystickDevice &device : layer.devices) {
        close_device(device);
        // Every slot is tried afresh at its next query.
        device.opened_once = false;
    }
}
