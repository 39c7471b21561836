// Keys from the byte stream of a terminal.
//
// A terminal sends a key as bytes: a character (UTF-8), a control byte, or an
// escape sequence for the arrows, Delete and the function keys, with the
// modifiers folded into the sequence (xterm: ESC [ 24 ; 5 ~ is Ctrl+F12) or,
// for Alt, an ESC in front. The decoder turns them into key records shaped
// like the PC console's key events, so a console written for those keeps its
// translation: the character the key types (code page 437), a virtual-key
// code for keys that type none, and the modifier flags.
//
// Terminals report presses only: every record is one press. Alt is always
// reported as the left Alt key, Ctrl as the left Ctrl key; terminals do not
// tell the two sides apart. A control byte other than Backspace, Tab, Return
// and Escape (which a terminal sends for those keys) comes with Ctrl.
#pragma once

#include <cstdint>

// Modifier flags, the PC console's control-key state bits.
inline constexpr uint16_t kKeyRightAlt = 0x0001;
inline constexpr uint16_t kKeyLeftAlt = 0x0002;
inline constexpr uint16_t kKeyRightCtrl = 0x0004;
inline constexpr uint16_t kKeyLeftCtrl = 0x0008;
inline constexpr uint16_t kKeyShift = 0x0010;

// Virtual-key codes of the keys that type no character (PC numbering).
inline constexpr uint16_t kVkNone = 0x00;
inline constexpr uint16_t kVkBack = 0x08;
inline constexpr uint16_t kVkTab = 0x09;
inline constexpr uint16_t kVkClear = 0x0C;
inline constexpr uint16_t kVkReturn = 0x0D;
inline constexpr uint16_t kVkEscape = 0x1B;
inline constexpr uint16_t kVkPageUp = 0x21;
inline constexpr uint16_t kVkPageDown = 0x22;
inline constexpr uint16_t kVkEnd = 0x23;
inline constexpr uint16_t kVkHome = 0x24;
inline constexpr uint16_t kVkLeft = 0x25;
inline constexpr uint16_t kVkUp = 0x26;
inline constexpr uint16_t kVkRight = 0x27;
inline constexpr uint16_t kVkDown = 0x28;
inline constexpr uint16_t kVkInsert = 0x2D;
inline constexpr uint16_t kVkDelete = 0x2E;
inline constexpr uint16_t kVkF1 = 0x70;  // F1-F20 are $70-$83
inline constexpr uint16_t kVkF12 = 0x7B;

struct TerminalKey {
    uint8_t character;     // code page 437 byte the key types, 0 for none
    uint16_t virtual_key;  // for keys that type nothing; kVkNone for plain characters
    uint16_t modifiers;    // kKey* flags
};

// Holds bytes until they make a whole key, and the keys until taken.
struct TerminalKeyDecoder {
    static constexpr int kByteCapacity = 256;
    static constexpr int kKeyCapacity = 128;
    uint8_t bytes[kByteCapacity];
    int byte_count;
    TerminalKey keys[kKeyCapacity];
    int key_first;
    int key_count;
};

void terminal_keys_reset(TerminalKeyDecoder &decoder);

// Room for more bytes; feed at most this many.
int terminal_keys_room(const TerminalKeyDecoder &decoder);

// Adds bytes read from the terminal and decodes every whole key in them.
void terminal_keys_feed(TerminalKeyDecoder &decoder, const uint8_t *bytes, int count);

// Takes the oldest key; false when none is waiting.
bool terminal_keys_next(TerminalKeyDecoder &decoder, TerminalKey &key);

// Looks at the oldest key without taking it.
bool terminal_keys_peek(const TerminalKeyDecoder &decoder, TerminalKey &key);

// True while bytes wait for the rest of their sequence (a lone ESC above all).
bool terminal_keys_incomplete(const TerminalKeyDecoder &decoder);

// No more bytes came: what waits is taken as it stands. A lone ESC is the
// Escape key, ESC and one more byte that could have started a sequence is Alt
// with that byte; the cut-off rest of a sequence is dropped.
void terminal_keys_expire(TerminalKeyDecoder &decoder);
