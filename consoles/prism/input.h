// The keyboard, the clipboard and the joystick.
//
// Apple keys use the SDL consoles' key table (SDL 2 numbers printable keys
// and modifiers as SDL 1.2 did; the arrows and function keys are renumbered
// here). Every key the program should see goes through the typed-ahead
// queue and reaches the latch only after the program took the one before,
// so neither typing ahead nor a paste ever loses or reorders a key.
//
// The console's own keys: Alt+Enter fullscreen, F10 the next monitor
// (colour, white, green, amber), Shift+F10 the softer look, F11 mute,
// Shift+Insert paste, Page Down held fast-forward, Shift+F2 save the
// machine, Shift+F3 restore it.
#pragma once

#include "consoles/prism/prism_state.h"

namespace prism {

// Opens the game controller (Joystick=Controller) when one is plugged in.
void open_joystick(PrismState &s);
void close_joystick(PrismState &s);

// Takes the window's events; returns a TTY_ command code, or TTY_NOTHING.
int take_events(PrismState &s);

// A joystick reading as the game port takes it: paddles 0-255, buttons 0
// and 1 in bits 0 and 1.
struct PaddleReading {
    int x, y, buttons;
};
// A controller's stick (-32768..32767 each way) and its A and B buttons.
PaddleReading controller_reading(int axis_x, int axis_y, bool a, bool b);
// The mouse at (x, y) in a window of `width` x `height`: its left and right
// buttons in `buttons` bits 0 and 1.
PaddleReading mouse_reading(int x, int y, int width, int height, int buttons);

// Once a frame: hands the joystick (controller or mouse) to the host's game
// port through the paddles service, and sets MachineState's apple keys (IIe)
// from the Alt keys. A host without the service gets the joystick's buttons
// as the IIe's apple keys instead.
void follow_apple_keys(PrismState &s);

// Moves clipboard text waiting to be typed into the queue as room frees.
void continue_paste(PrismState &s);

// Latches the oldest typed key once the program has taken the last one.
void hand_next_key(PrismState &s, uint8_t &latch);

// Queues text as if typed: line ends become Return, characters outside
// ASCII are left out. Returns the characters queued or held for later.
int type_text(PrismState &s, const char *text);

}  // namespace prism
