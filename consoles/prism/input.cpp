/*
 * Turns SDL events into console work. take_events drains the event queue, handles the console's
 * own keys, maps SDL 2 key numbers to the older numbers of the shared key table, queues typed
 * characters in the typed-key queue, and tracks the mouse and game controller. follow_apple_keys
 * turns the controller or mouse into paddle readings for the host and sets the Open and Solid
 * Apple keys. Pasted text waits in a paste buffer and enters the typed-key queue as room frees,
 * and hand_next_key moves one queued key into the keyboard latch only once the latch is empty.
 */
#include "consoles/prism/input.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "consoles/audio/machine_sound.h"
#include "consoles/common/keyboard_latch.h"
#include "consoles/common/sdl_keys.h"
#include "consoles/prism/window.h"

namespace prism {
namespace {

// SDL 1.2's numbers for the keys whose SDL 2 numbers differ, as the shared
// key table knows them.
constexpr int legacy_up = 273, legacy_down = 274, legacy_right = 275, legacy_left = 276;
constexpr int legacy_f1 = 282;

// F1 to F12 map by offset, e.g. F5 gives 282 + 4 = 286, and F13 to F15 continue that run from 294.
// ASCII keys pass unchanged and every other key gives -1.
int legacy_symbol(SDL_Keycode key) {
    switch (key) {
    case SDLK_UP: return legacy_up;
    case SDLK_DOWN: return legacy_down;
    case SDLK_RIGHT: return legacy_right;
    case SDLK_LEFT: return legacy_left;
    case SDLK_F13: return legacy_f1 + 12;
    case SDLK_F14: return legacy_f1 + 13;
    case SDLK_F15: return legacy_f1 + 14;
    default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) return legacy_f1 + (key - SDLK_F1);
    return key < 128 ? key : -1;
}

// The left and right Alt states at the moment of typing travel with the key in the queue.
void queue_key(PrismState &s, int code) {
    const SDL_Keymod mods = SDL_GetModState();
    console::typed_keys_push(
        s.typed, {static_cast<int16_t>(code), uint8_t((mods & KMOD_LALT) ? SWITCH_ON : 0),
                  uint8_t((mods & KMOD_RALT) ? SWITCH_ON : 0)});
}

void paste_clipboard(PrismState &s) {
    if (!SDL_HasClipboardText()) return;
    // The clipboard copy is freed once type_text has copied its characters into the paste buffer.
    char *text = SDL_GetClipboardText();
    if (text) type_text(s, text);
    SDL_free(text);
}

void next_monitor(PrismState &s) {
    // Cycles through the four monitor values, wrapping from the last back to the first; the stale
    // flag gets the picture redrawn with the new setting.
    s.settings.monitor = static_cast<Monitor>((static_cast<int>(s.settings.monitor) + 1) % 4);
    s.picture_stale = true;
}

// The console's own keys; true when the key was one.
bool console_key(PrismState &s, const SDL_KeyboardEvent &key, int &command) {
    const SDL_Keycode sym = key.keysym.sym;
    const int mods = key.keysym.mod;
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mods & KMOD_ALT)) {
        // Only the first press toggles; auto-repeats are still swallowed so they never reach the
        // Apple.
        if (!key.repeat) toggle_fullscreen(s);
        return true;
    }
    if (sym == SDLK_F10) {
        if (mods & KMOD_SHIFT)
            s.settings.soft = !s.settings.soft, s.picture_stale = true;
        else
            next_monitor(s);
        return true;
    }
    if (sym == SDLK_F11) {
        audio::set_sound_muted(!audio::sound_muted());
        update_title(s);
        return true;
    }
    if (sym == SDLK_INSERT && (mods & KMOD_SHIFT)) {
        paste_clipboard(s);
        return true;
    }
    if (sym == SDLK_PAGEDOWN) {
        // Fast forward starts once on press and ends on the PageDown release in take_events;
        // repeats are swallowed without a command.
        if (!key.repeat && !s.fast_forward) {
            s.fast_forward = true;
            update_title(s);
            command = TTY_FAST_FORWARD;
        }
        return true;
    }
    // Shift+F2 saves and Shift+F3 loads; with Ctrl or Alt also held the key goes on to the shared
    // key table.
    if ((sym == SDLK_F2 || sym == SDLK_F3) && (mods & KMOD_SHIFT) &&
        !(mods & (KMOD_CTRL | KMOD_ALT))) {
        if (!key.repeat) command = sym == SDLK_F2 ? TTY_SAVE_STATE : TTY_LOAD_STATE;
        return true;
    }
    return false;
}

// A disk image dropped on the window goes into drive 1 of the first Disk II:
// the card in slot 6 first, where it usually sits, then the others in turn.
void mount_dropped(PrismState &s, const char *path) {
    if (!s.services || !s.services->mount) {
        std::fprintf(stderr, "Cannot put %s into a drive: the host offers no mounting\n", path);
        return;
    }
    static const int order[] = {6, 5, 4, 3, 2, 1, 7};
    for (int slot : order) {
        TessaryDriveStatus status;
        // A slot whose status query fails is skipped; without a status service every slot in the
        // order is tried.
        if (s.services->drive_status && s.services->drive_status(slot, 1, &status) != 0) continue;
        if (s.services->mount(slot, 1, path) == 0) return;
    }
    std::fprintf(stderr, "No drive took %s\n", path);
}

}  // namespace

void open_joystick(PrismState &s) {
    if (s.settings.joystick != JoystickSource::controller) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i) && (s.controller = SDL_GameControllerOpen(i))) return;
}

void close_joystick(PrismState &s) {
    if (s.controller) SDL_GameControllerClose(s.controller);
    s.controller = nullptr;
    if (s.settings.joystick == JoystickSource::controller)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int take_events(PrismState &s) {
    SDL_Event e;
    int command = TTY_NOTHING;
    // Stops at the first command, leaving later events in SDL's queue for the next call; quits and
    // key-table commands return at once.
    while (command == TTY_NOTHING && SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: return TTY_QUIT;
        case SDL_KEYDOWN: {
            if (console_key(s, e.key, command)) break;
            const int sym = legacy_symbol(e.key.keysym.sym);
            const console::KeyResult key = console::translate_key_press(sym, e.key.keysym.mod);
            if (key.action == console::KeyAction::command) return key.value;
            // A character is dropped when the typed-key queue is full.
            if (key.action == console::KeyAction::character && !console::typed_keys_full(s.typed))
                queue_key(s, console::apply_caps_lock(key.value, e.key.keysym.mod));
            break;
        }
        case SDL_KEYUP:
            if (e.key.keysym.sym == SDLK_PAGEDOWN && s.fast_forward) {
                s.fast_forward = false;
                update_title(s);
                return TTY_NORMAL_SPEED;
            }
            if (const console::KeyResult key = console::translate_key_release(
                    legacy_symbol(e.key.keysym.sym), e.key.keysym.mod);
                key.action == console::KeyAction::command)
                return key.value;
            break;
        case SDL_DROPFILE:
            mount_dropped(s, e.drop.file);
            SDL_free(e.drop.file);
            break;
        case SDL_WINDOWEVENT:
            s.must_present = true;
            // The buttons count as released when the pointer leaves the window.
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) s.mouse_buttons = 0;
            break;
        case SDL_MOUSEMOTION:
            s.mouse_seen = true;
            s.mouse_x = e.motion.x;
            s.mouse_y = e.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Left is bit 0 and right is bit 1; other buttons leave the mask as it is.
            const int bit = e.button.button == SDL_BUTTON_LEFT    ? 1
                            : e.button.button == SDL_BUTTON_RIGHT ? 2
                                                                  : 0;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                s.mouse_buttons = uint8_t(s.mouse_buttons | bit);
            else
                s.mouse_buttons = uint8_t(s.mouse_buttons & ~bit);
            s.mouse_seen = true;
            s.mouse_x = e.button.x;
            s.mouse_y = e.button.y;
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // A controller plugged in later is opened only when none is open and the setting asks
            // for one.
            if (!s.controller && s.settings.joystick == JoystickSource::controller)
                s.controller = SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Only the removal of the controller actually held closes it.
            if (s.controller && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(
                                    s.controller)) == e.cdevice.which) {
                SDL_GameControllerClose(s.controller);
                s.controller = nullptr;
            }
            break;
        default: break;
        }
    }
    return command;
}

PaddleReading controller_reading(int axis_x, int axis_y, bool a, bool b) {
    // Axes from -32768 to 32767 shift to 0 to 65535, and the top byte gives 0 to 255; a centred
    // axis at 0 reads 128.
    return {(axis_x + 32768) >> 8, (axis_y + 32768) >> 8, (a ? 1 : 0) | (b ? 2 : 0)};
}

PaddleReading mouse_reading(int x, int y, int width, int height, int buttons) {
    // Maps a window position to 0 to 255, e.g. x 319 in a 640-pixel window gives 319 * 255 / 639 =
    // 127; positions outside the window clamp, and a window one pixel wide or smaller reads centre
    // 128.
    auto scale = [](int position, int size) {
        if (size <= 1) return 128;
        const int v = position * 255 / (size - 1);
        return v < 0 ? 0 : v > 255 ? 255 : v;
    };
    return {scale(x, width), scale(y, height), buttons & 3};
}

namespace {

// The joystick's reading now; false when there is none (no controller
// plugged in, the mouse not yet over the window, Joystick=None).
bool joystick_reading(const PrismState &s, PaddleReading &reading) {
    if (s.controller) {
        reading =
            controller_reading(SDL_GameControllerGetAxis(s.controller, SDL_CONTROLLER_AXIS_LEFTX),
                               SDL_GameControllerGetAxis(s.controller, SDL_CONTROLLER_AXIS_LEFTY),
                               SDL_GameControllerGetButton(s.controller, SDL_CONTROLLER_BUTTON_A),
                               SDL_GameControllerGetButton(s.controller, SDL_CONTROLLER_BUTTON_B));
        return true;
    }
    if (s.settings.joystick != JoystickSource::mouse || !s.mouse_seen || !s.window) return false;
    int width = 0, height = 0;
    SDL_GetWindowSize(s.window, &width, &height);
    reading = mouse_reading(s.mouse_x, s.mouse_y, width, height, s.mouse_buttons);
    return true;
}

// The paddles service came after the first record of interface 2.
bool host_takes_paddles(const PrismState &s) {
    // The record's size field must cover the paddles member before that member is read at all.
    return s.services &&
           s.services->size >=
               offsetof(TessaryHostServices, paddles) + sizeof s.services->paddles &&
           s.services->paddles;
}

}  // namespace

void follow_apple_keys(PrismState &s) {
    PaddleReading reading{};
    const bool have = joystick_reading(s, reading);
    const bool service = host_takes_paddles(s);
    // A reading goes to the host each call; when readings stop after some were handed, -1 is sent
    // just once.
    if (service && have) {
        s.services->paddles(reading.x, reading.y, reading.buttons);
        s.paddles_handed = true;
    } else if (service && s.paddles_handed) {
        s.services->paddles(-1, 0, 0);  // the controller went away
        s.paddles_handed = false;
    }
    // The Apple keys exist only on a IIe: Open Apple follows left Alt and Solid Apple right Alt.
    if (!s.machine->iie) return;
    const SDL_Keymod mods = SDL_GetModState();
    bool open = mods & KMOD_LALT, solid = mods & KMOD_RALT;
    // When the host takes no paddles, the joystick's first button also presses Open Apple and its
    // second Solid Apple.
    if (have && !service) {
        open |= (reading.buttons & 1) != 0;
        solid |= (reading.buttons & 2) != 0;
    }
    s.machine->open_apple = open ? SWITCH_ON : SWITCH_OFF;
    s.machine->solid_apple = solid ? SWITCH_ON : SWITCH_OFF;
}

int type_text(PrismState &s, const char *text) {
    // What is still waiting goes first; the new text follows it.
    if (s.paste_next > 0) {
        std::memmove(s.paste_text, s.paste_text + s.paste_next,
                     size_t(s.paste_length - s.paste_next));
        s.paste_length -= s.paste_next;
        s.paste_next = 0;
    }
    int taken = 0;
    for (const char *p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        char code;
        // CR, LF and CR LF each give one Return, 0x0D.
        if (c == '\r' || c == '\n') {
            if (c == '\n' && p > text && p[-1] == '\r') continue;  // CR LF is one Return
            code = 0x0D;
        } else if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
            code = static_cast<char>(c);
        } else {
            continue;  // not a key of the Apple keyboard
        }
        // Characters past the capacity are dropped; the count returned covers only those stored,
        // not those typed yet.
        if (s.paste_length == paste_text_capacity) {
            std::fprintf(stderr, "Pasted text cut after %d characters\n", paste_text_capacity);
            break;
        }
        s.paste_text[s.paste_length++] = code;
        ++taken;
    }
    continue_paste(s);
    return taken;
}

void continue_paste(PrismState &s) {
    while (s.paste_next < s.paste_length && !console::typed_keys_full(s.typed))
        console::typed_keys_push(s.typed,
                                 {static_cast<int16_t>(s.paste_text[s.paste_next++]), 0, 0});
    // Once everything is sent, both indices go back to 0 so the next paste starts at the front.
    if (s.paste_next == s.paste_length) s.paste_next = s.paste_length = 0;
}

void hand_next_key(PrismState &s, uint8_t &latch) {
    // A key still waiting in the latch is never overwritten; the queued key is popped only after
    // it has been latched.
    if (console::key_waiting(latch)) return;
    if (const console::TypedKey *key = console::typed_keys_front(s.typed)) {
        console::latch_key(latch, key->value);
        console::typed_keys_pop(s.typed);
    }
}

}  // namespace prism
