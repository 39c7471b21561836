#include "platform/terminal_keys.h"

#include <cstring>

#include "platform/terminal_cp437.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kIncomplete = 0;
// The longest escape sequence taken; a longer run without its final byte is junk.
constexpr int kLongestSequence = 32;

// One decoding step: how many bytes were used (kIncomplete: wait for more),
// and the key they make, if any.
struct Step {
    int used;
    bool has_key;
    TerminalKey key;
};

Step no_key(int used) { return {used, false, {}}; }
Step key_step(int used, uint8_t character, uint16_t virtual_key, uint16_t modifiers = 0) {
    return {used, true, {character, virtual_key, modifiers}};
}
Step function_key(int used, uint16_t virtual_key, uint16_t modifiers) {
    return key_step(used, 0, virtual_key, modifiers);
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
uint16_t modifiers_from_parameter(int parameter) {
    if (parameter < 2) return 0;
    const int bits = parameter - 1;
    uint16_t flags = 0;
    if (bits & 1) flags |= kKeyShift;
    if (bits & (2 | 8))  // Meta is the Alt key on most keyboards
        flags |= kKeyLeftAlt;
    if (bits & 4) flags |= kKeyLeftCtrl;
    return flags;
}

// A character key: the byte typed, and the modifiers it came with.
Step character_key(int used, int character, uint16_t modifiers) {
    switch (character) {
    case 0x7F:  // the Backspace key of almost every terminal
    case 0x08: return key_step(used, 0x08, kVkBack, modifiers);
    case 0x09: return key_step(used, 0x09, kVkTab, modifiers);
    case 0x0D: return key_step(used, 0x0D, kVkReturn, modifiers);
    case 0x1B: return key_step(used, 0x1B, kVkEscape, modifiers);
    default:
        // The other control bytes are typed with Ctrl held.
        if (character < 0x20) modifiers |= kKeyLeftCtrl;
        return key_step(used, static_cast<uint8_t>(character), kVkNone, modifiers);
    }
}

// Keys of the ESC [ n ~ form (also rxvt's ^ $ @ finals).
uint16_t tilde_key(int number) {
    switch (number) {
    case 1:
    case 7: return kVkHome;
    case 2: return kVkInsert;
    case 3: return kVkDelete;
    case 4:
    case 8: return kVkEnd;
    case 5: return kVkPageUp;
    case 6: return kVkPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<uint16_t>(kVkF1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<uint16_t>(kVkF1 + number - 12);
    case 23:
    case 24:
    case 25:
    case 26: return static_cast<uint16_t>(kVkF1 + number - 13);
    case 28:
    case 29: return static_cast<uint16_t>(kVkF1 + number - 14);
    case 31:
    case 32:
    case 33:
    case 34: return static_cast<uint16_t>(kVkF1 + number - 15);
    default: return kVkNone;
    }
}

// Keys named by the final byte alone (ESC [ x and ESC O x).
uint16_t letter_key(uint8_t final) {
    switch (final) {
    case 'A': return kVkUp;
    case 'B': return kVkDown;
    case 'C': return kVkRight;
    case 'D': return kVkLeft;
    case 'E': return kVkClear;
    case 'F': return kVkEnd;
    case 'H': return kVkHome;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return static_cast<uint16_t>(kVkF1 + final - 'P');
    default: return kVkNone;
    }
}

// A key given by its Unicode number (ESC [ n ; m u and ESC [ 27 ; m ; n ~).
Step unicode_key(int used, long code, uint16_t modifiers) {
    if (code == 0x7F || code == 0x08 || code == 0x09 || code == 0x0D || code == 0x1B)
        return character_key(used, static_cast<int>(code), modifiers);
    if ((modifiers & kKeyLeftCtrl) && code >= 0x40 && code < 0x80)
        return character_key(used, static_cast<int>(code & 0x1F), modifiers);
    if ((modifiers & kKeyShift) && code >= 'a' && code <= 'z') code -= 0x20;
    const int byte = unicode_to_cp437(static_cast<char32_t>(code));
    if (byte < 0) return no_key(used);
    return character_key(used, byte, modifiers);
}

// ESC [ ... : p points after the '['.
Step decode_csi(const uint8_t *p, int n, int prefix) {
    if (n < 1) return no_key(kIncomplete);
    if (p[0] == '[') {  // the Linux console's F1-F5: ESC [ [ A .. E
        if (n < 2) return no_key(kIncomplete);
        if (p[1] >= 'A' && p[1] <= 'E')
            return function_key(prefix + 2, static_cast<uint16_t>(kVkF1 + p[1] - 'A'), 0);
        return no_key(prefix + 2);
    }
    long parameters[3] = {0, 0, 0};
    bool given[3] = {false, false, false};
    int index = 0;
    bool in_subparameter = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t b = p[i];
        if (i >= kLongestSequence) return no_key(prefix + i);
        if (b >= '0' && b <= '9') {
            if (index < 3 && !in_subparameter) {
                parameters[index] = parameters[index] * 10 + (b - '0');
                if (parameters[index] > 0x10FFFF) parameters[index] = 0x10FFFF;
                given[index] = true;
            }
        } else if (b == ';') {
            ++index;
            in_subparameter = false;
        } else if (b == ':') {
            in_subparameter = true;
        } else if (b >= 0x20 && b <= 0x3F) {
            // private markers and intermediates: nothing a key uses
        } else if (b >= 0x40 && b <= 0x7E) {
            const int used = prefix + i + 1;
            const int first = given[0] ? static_cast<int>(parameters[0]) : 1;
            uint16_t modifiers = modifiers_from_parameter(static_cast<int>(parameters[1]));
            switch (b) {
            case '~':
            case '^':
            case '$':
            case '@': {
                if (b == '^' || b == '@') modifiers |= kKeyLeftCtrl;
                if (b == '$' || b == '@') modifiers |= kKeyShift;
                if (first == 27 && given[2])  // xterm's modifyOtherKeys
                    return unicode_key(used, parameters[2], modifiers);
                const uint16_t key = tilde_key(first);
                return key == kVkNone ? no_key(used) : function_key(used, key, modifiers);
            }
            case 'u': return unicode_key(used, first, modifiers);
            case 'Z':  // Shift+Tab
                return character_key(used, 0x09, modifiers | kKeyShift);
            default: {
                const uint16_t key = letter_key(b);
                return key == kVkNone ? no_key(used) : function_key(used, key, modifiers);
            }
            }
        } else {
            // A control byte inside a sequence: the sequence was cut off.
            return no_key(prefix + i);
        }
    }
    return no_key(kIncomplete);
}

// ESC O x: cursor and keypad keys in application mode, F1-F4.
Step decode_ss3(const uint8_t *p, int n, int prefix) {
    int modifier = 0;
    for (int i = 0; i < n && i < 4; ++i) {
        const uint8_t b = p[i];
        if (b >= '0' && b <= '9') {
            modifier = modifier * 10 + (b - '0');
            continue;
        }
        const int used = prefix + i + 1;
        const uint16_t modifiers = modifiers_from_parameter(modifier);
        if (b == 'M') return character_key(used, 0x0D, modifiers);
        if (b >= 'j' && b <= 'y') {  // the keypad in application mode: * + , - . / 0-9
            return character_key(used, "*+,-./0123456789"[b - 'j'], modifiers);
        }
        if (b == 'X') return character_key(used, '=', modifiers);
        const uint16_t key = letter_key(b);
        return key == kVkNone ? no_key(used) : function_key(used, key, modifiers);
    }
    return n < 4 ? no_key(kIncomplete) : no_key(prefix + 4);
}

// One UTF-8 character, taken as the code page 437 byte it types.
Step decode_utf8(const uint8_t *p, int n) {
    const uint8_t lead = p[0];
    int length;
    char32_t code;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = lead < 0xF0 ? 3 : 1;
        code = lead & 0x0F;
    } else if (lead >= 0xC2) {
        length = 2;
        code = lead & 0x1F;
    } else {
        return no_key(1);  // a stray continuation byte or an overlong lead
    }
    if (length == 1) return no_key(1);
    for (int i = 1; i < length; ++i) {
        if (i >= n) return no_key(kIncomplete);
        if ((p[i] & 0xC0) != 0x80) return no_key(i);
        code = (code << 6) | (p[i] & 0x3F);
    }
    const int byte = unicode_to_cp437(code);
    if (byte < 0) return no_key(length);
    return character_key(length, byte, 0);
}

// One key from the start of the bytes, not counting an ESC that means Alt.
Step decode_key(const uint8_t *p, int n);

Step decode_escape(const uint8_t *p, int n) {
    if (n < 2) return no_key(kIncomplete);
    if (p[1] == '[') return decode_csi(p + 2, n - 2, 2);
    if (p[1] == 'O') return decode_ss3(p + 2, n - 2, 2);
    // ESC and a key: that key with Alt held.
    Step inner = p[1] == kEsc ? decode_escape(p + 1, n - 1) : decode_key(p + 1, n - 1);
    if (inner.used == kIncomplete) return inner;
    inner.used += 1;
    inner.key.modifiers |= kKeyLeftAlt;
    return inner;
}

Step decode_key(const uint8_t *p, int n) {
    const uint8_t b = p[0];
    if (b == kEsc) return decode_escape(p, n);
    if (b < 0x80) return character_key(1, b, 0);
    return decode_utf8(p, n);
}

void push_key(TerminalKeyDecoder &d, const TerminalKey &key) {
    const int slot = (d.key_first + d.key_count) % TerminalKeyDecoder::kKeyCapacity;
    d.keys[slot] = key;
    ++d.key_count;
}

void drop_bytes(TerminalKeyDecoder &d, int count) {
    std::memmove(d.bytes, d.bytes + count, static_cast<size_t>(d.byte_count - count));
    d.byte_count -= count;
}

void decode_pending(TerminalKeyDecoder &d) {
    while (d.byte_count > 0 && d.key_count < TerminalKeyDecoder::kKeyCapacity) {
        const Step step = decode_key(d.bytes, d.byte_count);
        if (step.used == kIncomplete) return;
        if (step.has_key) push_key(d, step.key);
        drop_bytes(d, step.used);
    }
}

}  // namespace

void terminal_keys_reset(TerminalKeyDecoder &decoder) {
    decoder.byte_count = 0;
    decoder.key_first = 0;
    decoder.key_count = 0;
}

int terminal_keys_room(const TerminalKeyDecoder &decoder) {
    return TerminalKeyDecoder::kByteCapacity - decoder.byte_count;
}

void terminal_keys_feed(TerminalKeyDecoder &decoder, const uint8_t *bytes, int count) {
    const int room = terminal_keys_room(decoder);
    if (count > room) count = room;
    std::memcpy(decoder.bytes + decoder.byte_count, bytes, static_cast<size_t>(count));
    decoder.byte_count += count;
    decode_pending(decoder);
}

bool terminal_keys_next(TerminalKeyDecoder &decoder, TerminalKey &key) {
    if (decoder.key_count == 0) return false;
    key = decoder.keys[decoder.key_first];
    decoder.key_first = (decoder.key_first + 1) % TerminalKeyDecoder::kKeyCapacity;
    --decoder.key_count;
    decode_pending(decoder);  // bytes held back while the queue was full
    return true;
}

bool terminal_keys_peek(const TerminalKeyDecoder &decoder, TerminalKey &key) {
    if (decoder.key_count == 0) return false;
    key = decoder.keys[decoder.key_first];
    return true;
}

bool terminal_keys_incomplete(const TerminalKeyDecoder &decoder) {
    return decoder.byte_count > 0 && decoder.key_count < TerminalKeyDecoder::kKeyCapacity;
}

void terminal_keys_expire(TerminalKeyDecoder &decoder) {
    if (decoder.byte_count == 0 || decoder.key_count >= TerminalKeyDecoder::kKeyCapacity) return;
    const uint8_t *p = decoder.bytes;
    const int n = decoder.byte_count;
    // ESC, ESC ESC, ESC [ and ESC O alone are the keys themselves; anything
    // else waiting is the cut-off rest of a sequence or character.
    if (p[0] == kEsc && n == 1)
        push_key(decoder, character_key(1, 0x1B, 0).key);
    else if (p[0] == kEsc && n == 2 && p[1] == kEsc)
        push_key(decoder, character_key(2, 0x1B, kKeyLeftAlt).key);
    else if (p[0] == kEsc && n == 2 && (p[1] == '[' || p[1] == 'O'))
        push_key(decoder, character_key(2, p[1], kKeyLeftAlt).key);
    decoder.byte_count = 0;
}
