// The keyboard, the clipboard and the joystick buttons.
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
#ifndef TESSARY_PRISM_INPUT_H
#define TESSARY_PRISM_INPUT_H

#include "consoles/prism/prism_state.h"

namespace tessary::prism {

// Console command codes for fast-forward: the host runs unpaced from the
// first until the second.
inline constexpr int tty_unpaced = 22;
inline constexpr int tty_paced = 23;

// Opens the game controller (Joystick=Controller) when one is plugged in.
void open_joystick(PrismState &s);
void close_joystick(PrismState &s);

// Takes the window's events; returns a TTY_ command code, or TTY_NOTHING.
int take_events(PrismState &s);

// Sets MachineState's apple keys (IIe) from Alt keys and joystick buttons.
void follow_apple_keys(PrismState &s);

// Moves clipboard text waiting to be typed into the queue as room frees.
void continue_paste(PrismState &s);

// Latches the oldest typed key once the program has taken the last one.
void hand_next_key(PrismState &s, uint8_t &latch);

// Queues text as if typed: line ends become Return, characters outside
// ASCII are left out. Returns the characters queued or held for later.
int type_text(PrismState &s, const char *text);

} // namespace tessary::prism

#endif
