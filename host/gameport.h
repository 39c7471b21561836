// The game port: one PC joystick, or the console's, as paddles 0 and 1 and
// push buttons 0 and 1.
#pragma once

#include "host/host_state.h"

// The platform's joystick layer.
extern const JoystickDriver kPlatformJoystick;

// Detects the joystick, once, at start-up. Without one the paddles read as a
// centred stick and the buttons as released.
void joyinit(const JoystickDriver *driver);

// Refreshes the position record from the detected joystick. Without one the
// record stays as it is and no device is touched.
inline void gameport_query_position() {
    GamePort &port = host.gameport;
    if (port.joypresent && !port.console_owned)
        port.driver->get_position(port.joyid, &port.position);
}

// The console's joystick (the paddles host service): positions 0-255, buttons
// in bits 0 and 1; `x` negative gives the port back to the host's joystick.
void console_paddles(int x, int y, int buttons);

// $C070: latches the position and starts the paddle timers.
void pdltrigger();

// $C064/$C065/$C06C/$C06D by the low address byte: $80 while the timer runs.
int pdlread(int low_address);

// Push button 0 or 1: $80 pressed, $00 not.
int push_button(int button);
