/*
 * Turns a terminal's key events into Apple key values, console commands and the IIe's apple-key
 * switches. key_value gives a character or a function-key value; key_command then returns a TTY_
 * command for the values that stand for one and latches the rest, and is_latched tells which
 * values take the latch path. apple_keys_of reads only the Alt and Ctrl modifiers.
 */
#include "consoles/quillon/key_input.h"

#include "consoles/common/keyboard_latch.h"

namespace quillon {

namespace {

// Keys that type no character, by virtual-key code.
int function_key_value(const TerminalKey &key) {
    const bool alt = key.modifiers & (kKeyLeftAlt | kKeyRightAlt);
    const bool ctrl = key.modifiers & (kKeyLeftCtrl | kKeyRightCtrl);
    const bool shift_alone = (key.modifiers & kKeyShift) && !alt && !ctrl;
    // Shift alone with F2 saves the machine and with F3 restores it; with Alt or Ctrl these keys
    // fall to the switch below.
    if (shift_alone && key.virtual_key == kVkF1 + 1) return kSaveStateKey;
    if (shift_alone && key.virtual_key == kVkF1 + 2) return kLoadStateKey;
    switch (key.virtual_key) {
    // Virtual key 3 gives the reset value $80, the same as Ctrl+F12.
    case 0x03: return 0x80;  // Ctrl+Break
    // The arrows become the Apple's control codes.
    case kVkLeft: return 0x08;
    case kVkUp: return 0x0B;
    case kVkRight: return 0x15;
    case kVkDown: return 0x0A;
    case kVkDelete: return 0x7F;
    case kVkF1 + 3: return alt ? 0xFF : 0x84;  // Alt+F4 quits
    case kVkF12: return ctrl ? 0x80 : 0x8C;    // Ctrl+F12 resets
    default:
        // F1 gives $81 and F11 $8B; F4 and F12 are caught above.
        if (key.virtual_key >= kVkF1 && key.virtual_key < kVkF12)
            return 0x81 + (key.virtual_key - kVkF1);  // F1-F11: $81-$8B
        return kNoKey;
    }
}

}  // namespace

AppleKeys apple_keys_of(const TerminalKey &key) {
    const bool ctrl = key.modifiers & (kKeyLeftCtrl | kKeyRightCtrl);
    const bool left_alt = key.modifiers & kKeyLeftAlt;
    // Right Alt, or left Alt with Ctrl, is the solid apple and left Alt alone the open apple, so
    // the two are never on together.
    const bool solid = (key.modifiers & kKeyRightAlt) || (left_alt && ctrl);
    const bool open = left_alt && !solid;
    return {static_cast<uint8_t>(open ? SWITCH_ON : SWITCH_OFF),
            static_cast<uint8_t>(solid ? SWITCH_ON : SWITCH_OFF)};
}

void follow_apple_keys(const AppleKeys &keys, MachineState &machine) {
    machine.open_apple = keys.open;
    machine.solid_apple = keys.solid;
}

void follow_apple_keys(const TerminalKey &key, MachineState &machine) {
    follow_apple_keys(apple_keys_of(key), machine);
}

bool is_latched(int value) {
    // $80-$88 (reset and the slot keys), $FF and the two state keys become commands instead of
    // reaching the latch.
    return value != kNoKey && !(value >= 0x80 && value <= 0x88) && value != 0xFF &&
           value != kSaveStateKey && value != kLoadStateKey;
}

int key_value(const TerminalKey &key) {
    // Shift, Ctrl, Alt, Pause, Caps Lock and the input-method keys alone.
    if (key.virtual_key >= 0x10 && key.virtual_key <= 0x1A) return kNoKey;
    // The cast turns a character byte of $80 or more negative.
    if (key.character != 0) return static_cast<signed char>(key.character);
    return function_key_value(key);
}

int key_command(int value, uint8_t &latch) {
    if (value == 0x88)  // F8: slot 0
        return TTY_CONFIG_SLOT0;
    // F1 ($81) picks slot 1 and F7 ($87) slot 7.
    if (value >= 0x81 && value <= 0x87)  // F1-F7: slots 1-7
        return value - 0x80 + TTY_CONFIG_SLOT0;
    if (value == 0xFF) return TTY_QUIT;
    if (value == 0x80) return TTY_RESET;
    if (value == kSaveStateKey) return TTY_SAVE_STATE;
    if (value == kLoadStateKey) return TTY_LOAD_STATE;
    // The terminal types lower case unshifted; the Apple keyboard is upper
    // case unless Shift asks otherwise.
    if ((value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z')) value ^= 0x20;
    // Only the low byte reaches the latch.
    console::latch_key(latch, value & 0xFF);
    return TTY_NOTHING;
}

}  // namespace quillon
