#include "host/gameport.h"

const JoystickDriver kPlatformJoystick = {joystick_device_count, joystick_get_position};

namespace {

// Machine cycles per unit of a paddle's reading. The real machine's paddle
// timer runs about 11 microseconds per unit, the time of one pass of the
// monitor's PREAD loop, so PREAD counts 0-255 across the whole travel.
constexpr std::uint32_t kCyclesPerPaddleUnit = 11;

// A stick at rest, no button held.
constexpr JoystickPosition kCentred = {32768, 32768, 32768, 0};

}  // namespace

void joyinit(const JoystickDriver *driver) {
    GamePort &port = host.gameport;
    port.driver = driver;
    port.joypresent = 0;
    // Without a joystick the paddles stay as a centred stick reads, so a
    // program sees no movement rather than a stick held up and to the left.
    port.position = kCentred;
    unsigned devices = driver->device_count();
    if (devices == 0) return;
    bool first = driver->get_position(0, &port.position) != kJoystickUnplugged;
    // The second joystick counts only on a driver that serves exactly two.
    bool second =
        !first && devices == 2 && driver->get_position(1, &port.position) != kJoystickUnplugged;
    if (!first && !second) return;
    port.joypresent = 1;
    port.joyid = first ? 0 : 1;
}

void console_paddles(int x, int y, int buttons) {
    GamePort &port = host.gameport;
    port.console_owned = x >= 0;
    auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    port.console_x = clamp(x);
    port.console_y = clamp(y);
    port.console_buttons = static_cast<std::uint8_t>(buttons & 3);
}

void pdltrigger() {
    GamePort &port = host.gameport;
    if (port.console_owned) {
        // The reading is the axis's top byte, as for the host's joystick.
        port.pdlx = static_cast<std::uint16_t>(port.console_x << 8);
        port.pdly = static_cast<std::uint16_t>(port.console_y << 8);
    } else {
        gameport_query_position();
        port.pdlx = static_cast<std::uint16_t>(port.position.x);
        port.pdly = static_cast<std::uint16_t>(port.position.y);
    }
    port.pdltime = host.cpu.cpugetcycles();
}

int pdlread(int low_address) {
    const GamePort &port = host.gameport;
    unsigned axis = (low_address & 1) ? port.pdly : port.pdlx;
    // The top byte of the axis is the reading. The whole 32-bit difference
    // is compared, so a timer read long after its trigger has expired instead
    // of seeming to run again when a 16-bit count wraps.
    std::uint32_t elapsed = host.cpu.cpugetcycles() - port.pdltime;
    return elapsed < (axis >> 8) * kCyclesPerPaddleUnit ? 0x80 : 0x00;
}

int push_button(int button) {
    const GamePort &port = host.gameport;
    if (port.console_owned) return (port.console_buttons >> button) & 1 ? 0x80 : 0x00;
    if (!port.joypresent) return 0x00;
    return (port.position.buttons >> button) & 1 ? 0x80 : 0x00;
}
