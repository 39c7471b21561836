#include "consoles/common/sdl_keys.h"

#include <SDL_keyboard.h>
#include <SDL_keysym.h>

#include <array>
#include <cstdint>

#include "tessary/plugin.h"

namespace console {
namespace {

// The Apple codes of one key symbol: without modifiers, with Shift, with
// Ctrl. plain < 0 marks a symbol that is not an Apple key.
struct KeyCodes {
    int8_t plain, shift, ctrl;
};

constexpr int ascii_symbols = 128;
using KeyTable = std::array<KeyCodes, ascii_symbols>;

constexpr KeyTable build_key_table() {
    KeyTable t{};
    for (auto &k : t) k = {-1, -1, -1};
    auto same = [&t](int sym) { t[sym] = {int8_t(sym), int8_t(sym), int8_t(sym)}; };
    auto set = [&t](int sym, int plain, int shift, int ctrl) {
        t[sym] = {int8_t(plain), int8_t(shift), int8_t(ctrl)};
    };

    set(SDLK_BACKSPACE, 0x08, 0x08, 0x7F);
    for (int sym : {SDLK_TAB, SDLK_RETURN, SDLK_ESCAPE, SDLK_SPACE}) same(sym);
    // Symbols a layout may deliver as keys of their own.
    for (int sym : {SDLK_EXCLAIM, SDLK_QUOTEDBL, SDLK_HASH, SDLK_DOLLAR, SDLK_AMPERSAND,
                    SDLK_LEFTPAREN, SDLK_RIGHTPAREN, SDLK_ASTERISK, SDLK_PLUS, SDLK_COLON,
                    SDLK_QUESTION, SDLK_AT, SDLK_LESS, SDLK_GREATER})
        same(sym);
    set(SDLK_QUOTE, 0x27, 0x22, 0x27);
    set(SDLK_COMMA, 0x2C, 0x3C, 0x2C);
    set(SDLK_MINUS, 0x2D, 0x5F, 0x2D);
    set(SDLK_PERIOD, 0x2E, 0x3E, 0x2E);
    set(SDLK_SLASH, 0x2F, 0x3F, 0x2F);
    set(SDLK_SEMICOLON, 0x3B, 0x3A, 0x3B);
    set(SDLK_EQUALS, 0x3D, 0x2B, 0x3D);
    set(SDLK_LEFTBRACKET, 0x5B, 0x7B, 0x1B);
    set(SDLK_BACKSLASH, 0x5C, 0x7C, 0x1C);
    set(SDLK_RIGHTBRACKET, 0x5D, 0x7D, 0x1D);
    set(SDLK_CARET, 0x5E, 0x7E, 0x1E);
    set(SDLK_UNDERSCORE, 0x5F, 0x5F, 0x1F);
    set(SDLK_BACKQUOTE, 0x60, 0x7E, 0x60);

    // The digit row of a US keyboard; Ctrl+2 is NUL and Ctrl+6 is RS as on
    // a terminal, the other digits ignore Ctrl.
    constexpr char shifted_digits[] = ")!@#$%^&*(";
    for (int d = 0; d <= 9; ++d) set(SDLK_0 + d, '0' + d, shifted_digits[d], '0' + d);
    t[SDLK_2].ctrl = 0x00;
    t[SDLK_6].ctrl = 0x1E;

    for (int i = 0; i < 26; ++i) {
        set(SDLK_a + i, 'A' + i, 'a' + i, 0x01 + i);
        // A symbol in capitals (some layouts send them) is the key with its
        // case already turned, so the Apple case rules turn it back.
        set('A' + i, 'a' + i, 'A' + i, 0x01 + i);
    }
    return t;
}

constexpr KeyTable key_table = build_key_table();

// The arrow keys: the Apple's own arrow codes (the IIe keyboard sends these).
int arrow_code(int sym) {
    switch (sym) {
    case SDLK_UP: return 0x0B;
    case SDLK_DOWN: return 0x0A;
    case SDLK_RIGHT: return 0x15;
    case SDLK_LEFT: return 0x08;
    default: return -1;
    }
}

KeyResult function_key(int sym, int mods) {
    if (sym == SDLK_F4 && (mods & KMOD_ALT)) return {KeyAction::command, TTY_QUIT};
    if (sym == SDLK_F9) return {KeyAction::command, TTY_TRACE};
    // Shift+F2 saves the machine, Shift+F3 restores it: slot keys with a
    // modifier are otherwise nothing.
    if ((sym == SDLK_F2 || sym == SDLK_F3) && (mods & KMOD_SHIFT) &&
        !(mods & (KMOD_CTRL | KMOD_ALT)))
        return {KeyAction::command, sym == SDLK_F2 ? TTY_SAVE_STATE : TTY_LOAD_STATE};
    if (sym >= SDLK_F1 && sym <= SDLK_F8) {
        if (mods & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT)) return {KeyAction::none, 0};
        // F1-F7 configure the cards in slots 1-7; F8 the card in slot 0.
        const int slot = sym == SDLK_F8 ? 0 : sym - SDLK_F1 + 1;
        return {KeyAction::command, TTY_CONFIG_SLOT0 + slot};
    }
    return {KeyAction::none, 0};  // F10-F15
}

}  // namespace

KeyResult translate_key_press(int sym, int mods) {
    if (sym >= SDLK_F1 && sym <= SDLK_F15) return function_key(sym, mods);
    if (const int arrow = arrow_code(sym); arrow >= 0) return {KeyAction::character, arrow};
    if (sym < 0 || sym >= ascii_symbols) return {KeyAction::none, 0};
    const KeyCodes &codes = key_table[sym];
    if (codes.plain < 0) return {KeyAction::none, 0};
    if (mods & KMOD_CTRL) return {KeyAction::character, codes.ctrl};
    if (mods & KMOD_SHIFT) return {KeyAction::character, codes.shift};
    return {KeyAction::character, codes.plain};
}

KeyResult translate_key_release(int sym, int mods) {
    if (sym == SDLK_F12 && (mods & KMOD_CTRL)) return {KeyAction::command, TTY_RESET};
    return {KeyAction::none, 0};
}

int apply_caps_lock(int code, int mods) {
    if (!(mods & KMOD_CAPS)) return code;
    if ((code >= 0x41 && code <= 0x5A) || (code >= 0x61 && code <= 0x7A)) return code ^ 0x20;
    return code;
}

}  // namespace console
