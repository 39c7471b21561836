/*
 * The SDL 1.2 keyboard of the two SDL consoles: key symbols to Apple key
 * codes, and the function keys that become host commands.
 *
 * The unshifted letter keys give upper case and Shift gives lower case, so
 * the host keyboard behaves like the Apple's upper-case keyboard; Caps Lock
 * then swaps the case of a letter once more (apply_caps_lock). Where a key
 * has both a Shift and a Ctrl value and both are held, Ctrl wins.
 *
 * How a console uses it: for each SDL_KEYDOWN call translate_key_press(sym,
 * event.key.keysym.mod) (the modifiers as they were when the key went down);
 * a KeyAction::command ends the event loop with that
 * command code, a KeyAction::character replaces the pending key, and
 * KeyAction::none leaves the pending key alone. For SDL_KEYUP call
 * translate_key_release (Ctrl+F12 released: reset). Shift+F2 and Shift+F3
 * save and restore the machine (TTY_SAVE_STATE, TTY_LOAD_STATE). After polling, apply
 * apply_caps_lock to the pending key and latch it.
 *
 * `mods` is an SDL modifier mask (KMOD_SHIFT, KMOD_CTRL, KMOD_ALT, KMOD_CAPS).
 */
#pragma once

namespace console {

enum class KeyAction {
    none,       // not an Apple key: polling goes on, the pending key stays
    character,  // `value` is a 7-bit Apple key code
    command,    // `value` is a ttyloop command code (TTY_QUIT, TTY_RESET, ...)
};

struct KeyResult {
    KeyAction action;
    int value;
};

// An SDL_KEYDOWN of key symbol `sym` with modifier mask `mods`.
KeyResult translate_key_press(int sym, int mods);

// An SDL_KEYUP: only F12 released while a Ctrl key is down means something
// (machine reset); releasing it, not pressing it, so the reset happens once.
KeyResult translate_key_release(int sym, int mods);

// With Caps Lock on, a letter changes case ($41-$5A <-> $61-$7A).
int apply_caps_lock(int code, int mods);

}  // namespace console
