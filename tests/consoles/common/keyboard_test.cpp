// ttyloop of an SDL console: real SDL key events in, latch and command codes
// out. lantern and glimmer share this behaviour, so this file runs against
// each module.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "module_fixture.h"

namespace {

// One SDL key symbol with the 7-bit codes it should produce without modifiers, with Shift and with
// Ctrl; the tests set bit 7 before comparing with the latch.
struct KeyRow {
    int sym;
    int plain, shift, ctrl;
};

// The Apple codes of each SDL key: without modifiers, with Shift, with Ctrl.
std::vector<KeyRow> key_rows() {
    // Shift changes the code only where a row says so: SDLK_EXCLAIM gives 0x21 in every column,
    // while SDLK_1 gives 0x31 plain and 0x21 with Shift. Ctrl maps the bracket, backslash, caret
    // and underscore keys to 0x1B–0x1F, Ctrl with Backspace gives 0x7F, and SDLK_LEFT shares 0x08
    // with Backspace.
    std::vector<KeyRow> rows = {
        {SDLK_BACKSPACE, 0x08, 0x08, 0x7F},
        {SDLK_TAB, 0x09, 0x09, 0x09},
        {SDLK_RETURN, 0x0D, 0x0D, 0x0D},
        {SDLK_ESCAPE, 0x1B, 0x1B, 0x1B},
        {SDLK_SPACE, 0x20, 0x20, 0x20},
        {SDLK_EXCLAIM, 0x21, 0x21, 0x21},
        {SDLK_QUOTEDBL, 0x22, 0x22, 0x22},
        {SDLK_HASH, 0x23, 0x23, 0x23},
        {SDLK_DOLLAR, 0x24, 0x24, 0x24},
        {SDLK_AMPERSAND, 0x26, 0x26, 0x26},
        {SDLK_LEFTPAREN, 0x28, 0x28, 0x28},
        {SDLK_RIGHTPAREN, 0x29, 0x29, 0x29},
        {SDLK_ASTERISK, 0x2A, 0x2A, 0x2A},
        {SDLK_PLUS, 0x2B, 0x2B, 0x2B},
        {SDLK_COLON, 0x3A, 0x3A, 0x3A},
        {SDLK_QUESTION, 0x3F, 0x3F, 0x3F},
        {SDLK_AT, 0x40, 0x40, 0x40},
        {SDLK_QUOTE, 0x27, 0x22, 0x27},
        {SDLK_COMMA, 0x2C, 0x3C, 0x2C},
        {SDLK_MINUS, 0x2D, 0x5F, 0x2D},
        {SDLK_PERIOD, 0x2E, 0x3E, 0x2E},
        {SDLK_SLASH, 0x2F, 0x3F, 0x2F},
        {SDLK_0, 0x30, 0x29, 0x30},
        {SDLK_1, 0x31, 0x21, 0x31},
        {SDLK_2, 0x32, 0x40, 0x00},
        {SDLK_3, 0x33, 0x23, 0x33},
        {SDLK_4, 0x34, 0x24, 0x34},
        {SDLK_5, 0x35, 0x25, 0x35},
        {SDLK_6, 0x36, 0x5E, 0x1E},
        {SDLK_7, 0x37, 0x26, 0x37},
        {SDLK_8, 0x38, 0x2A, 0x38},
        {SDLK_9, 0x39, 0x28, 0x39},
        {SDLK_SEMICOLON, 0x3B, 0x3A, 0x3B},
        {SDLK_LESS, 0x3C, 0x3C, 0x3C},
        {SDLK_EQUALS, 0x3D, 0x2B, 0x3D},
        {SDLK_GREATER, 0x3E, 0x3E, 0x3E},
        {SDLK_LEFTBRACKET, 0x5B, 0x7B, 0x1B},
        {SDLK_BACKSLASH, 0x5C, 0x7C, 0x1C},
        {SDLK_RIGHTBRACKET, 0x5D, 0x7D, 0x1D},
        {SDLK_CARET, 0x5E, 0x7E, 0x1E},
        {SDLK_UNDERSCORE, 0x5F, 0x5F, 0x1F},
        {SDLK_BACKQUOTE, 0x60, 0x7E, 0x60},
        {SDLK_UP, 0x0B, 0x0B, 0x0B},
        {SDLK_DOWN, 0x0A, 0x0A, 0x0A},
        {SDLK_RIGHT, 0x15, 0x15, 0x15},
        {SDLK_LEFT, 0x08, 0x08, 0x08},
    };
    // Adds two rows per letter, 52 in all; for i = 0, SDLK_a gives 0x41 plain, 0x61 with Shift and
    // 0x01 with Ctrl, while 'A' has the plain and Shift codes the other way round and the same
    // Ctrl code.
    for (int i = 0; i < 26; ++i) {
        rows.push_back({SDLK_a + i, 0x41 + i, 0x61 + i, 0x01 + i});
        rows.push_back({'A' + i, 0x61 + i, 0x41 + i, 0x01 + i});  // symbols sent in capitals
    }
    return rows;
}

// Flips bit 5 only for the ASCII letter ranges, so 0x41 becomes 0x61 and 0x61 becomes 0x41, while
// a control code such as 0x01 or a symbol such as 0x5E is returned unchanged; this is why Caps
// Lock with Ctrl expects the plain Ctrl code.
int case_swapped(int code) {
    const bool letter = (code >= 0x41 && code <= 0x5A) || (code >= 0x61 && code <= 0x7A);
    return letter ? code ^ 0x20 : code;
}

// Every test in this fixture runs with the console started as for a machine that is not a IIe;
// AppleKeys passes the same flag as its iie field.
class Keyboard : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        start(false);
    }
    // One key press in one ttyloop call; the latch afterwards.
    int press(int sym, int mods, int *result = nullptr) {
        *mod().ttykey = 0;
        // The latch was zeroed just before, so a key that is not translated reads back as 0 rather
        // than as the previous press's code.
        push_key(SDL_KEYDOWN, sym, mods);
        const int r = mod().ttyloop();
        if (result) *result = r;
        return *mod().ttykey;
    }
};

// Each table row is pressed under ten modifier sets. Ctrl takes precedence over Shift, Caps Lock
// applies case_swapped to whichever column is in force, and Alt is ignored. For SDLK_a, Caps Lock
// expects 0x41 ^ 0x20 = 0x61, so 0xE1 in the latch.
TEST_F(Keyboard, KeyTableWithEveryModifier) {
    struct Modifiers {
        const char *name;
        int mods;
    };
    for (const KeyRow &k : key_rows()) {
        const std::vector<std::pair<Modifiers, int>> cases = {
            {{"plain", KMOD_NONE}, k.plain},
            {{"left Shift", KMOD_LSHIFT}, k.shift},
            {{"right Shift", KMOD_RSHIFT}, k.shift},
            {{"left Ctrl", KMOD_LCTRL}, k.ctrl},
            {{"right Ctrl", KMOD_RCTRL}, k.ctrl},
            {{"Shift and Ctrl", KMOD_LSHIFT | KMOD_RCTRL}, k.ctrl},
            {{"Caps Lock", KMOD_CAPS}, case_swapped(k.plain)},
            {{"Caps Lock and Shift", KMOD_CAPS | KMOD_LSHIFT}, case_swapped(k.shift)},
            {{"Caps Lock and Ctrl", KMOD_CAPS | KMOD_LCTRL}, case_swapped(k.ctrl)},
            {{"Alt", KMOD_LALT}, k.plain},
        };
        for (const auto &[m, code] : cases) {
            // A value no expectation in this test uses, so the second check can only pass with
            // what press wrote back.
            int result = -99;
            // The latch holds the code with bit 7 set, for example 0x41 | 0x80 = 0xC1 for a plain
            // SDLK_a.
            EXPECT_EQ(press(k.sym, m.mods, &result), code | 0x80)
                << "key " << k.sym << " with " << m.name;
            EXPECT_EQ(result, TTY_NOTHING);
        }
    }
}

TEST_F(Keyboard, NamedCases) {
    EXPECT_EQ(press(SDLK_a, KMOD_NONE), 0xC1);
    EXPECT_EQ(press(SDLK_a, KMOD_LSHIFT), 0xE1);
    EXPECT_EQ(press(SDLK_a, KMOD_LCTRL), 0x81);
    EXPECT_EQ(press(SDLK_a, KMOD_CAPS), 0xE1);
    EXPECT_EQ(press(SDLK_a, KMOD_CAPS | KMOD_LSHIFT), 0xC1);
    // Ctrl with 2 takes the 0x00 Ctrl column, and 0x00 | 0x80 = 0x80; the next line shows that
    // Ctrl with Shift and 6 still gives the Ctrl code 0x1E, so 0x9E.
    EXPECT_EQ(press(SDLK_2, KMOD_LCTRL), 0x80);
    EXPECT_EQ(press(SDLK_6, KMOD_LCTRL | KMOD_LSHIFT), 0x9E);
}

// The latch is preset to 0x41 each time, so any write by one of these keys, including the plain
// numbers 37, 123 and 126, would show up as a different value.
TEST_F(Keyboard, KeysThatAreNotAppleKeysLeaveTheLatch) {
    for (int sym : {int(SDLK_DELETE), int(SDLK_KP0), int(SDLK_KP_ENTER), int(SDLK_INSERT),
                    int(SDLK_HOME), int(SDLK_END), int(SDLK_PAGEUP), int(SDLK_PAGEDOWN),
                    int(SDLK_F10), int(SDLK_F11), int(SDLK_F13), int(SDLK_F15), int(SDLK_LSHIFT),
                    int(SDLK_RCTRL), int(SDLK_LALT), int(SDLK_CAPSLOCK), 37, 123, 126}) {
        *mod().ttykey = 0x41;
        push_key(SDL_KEYDOWN, sym, KMOD_NONE);
        EXPECT_EQ(mod().ttyloop(), TTY_NOTHING) << sym;
        EXPECT_EQ(*mod().ttykey, 0x41) << sym;
    }
    // ... and the key pending from earlier in the same call.
    *mod().ttykey = 0;
    // q is translated first, and Delete after it in the same call leaves q's code in place: 0x51 |
    // 0x80 = 0xD1.
    push_key(SDL_KEYDOWN, SDLK_q, KMOD_NONE);
    push_key(SDL_KEYDOWN, SDLK_DELETE, KMOD_NONE);
    EXPECT_EQ(mod().ttyloop(), TTY_NOTHING);
    EXPECT_EQ(*mod().ttykey, 0xD1);
}

// A function-key press with its modifier mask and the value ttyloop should return for it.
struct FunctionCase {
    int sym;
    int mods;
    int result;
};

// F1–F7 return 11–17 and F8 returns 10, but only without Shift, Ctrl or Alt. Alt with F4 quits
// whatever else is held, F9 traces under any modifiers, and F10–F12 return 0 on press. Caps Lock
// does not count as a modifier for these keys.
TEST_F(Keyboard, FunctionKeys) {
    const int alt = KMOD_LALT, ralt = KMOD_RALT, ctrl = KMOD_LCTRL, shift = KMOD_LSHIFT;
    for (const FunctionCase &c : std::vector<FunctionCase>{
             {SDLK_F1, 0, 11},
             {SDLK_F2, 0, 12},
             {SDLK_F3, 0, 13},
             {SDLK_F4, 0, 14},
             {SDLK_F5, 0, 15},
             {SDLK_F6, 0, 16},
             {SDLK_F7, 0, 17},
             {SDLK_F8, 0, 10},
             {SDLK_F1, KMOD_CAPS, 11},  // Caps Lock is no modifier here
             {SDLK_F4, alt, TTY_QUIT},
             {SDLK_F4, ralt, TTY_QUIT},
             {SDLK_F4, alt | shift | ctrl, TTY_QUIT},
             {SDLK_F1, shift, 0},
             {SDLK_F1, KMOD_RSHIFT, 0},
             {SDLK_F3, ctrl, 0},
             {SDLK_F8, alt, 0},
             {SDLK_F7, ralt, 0},
             {SDLK_F4, ctrl, 0},
             {SDLK_F4, shift, 0},
             {SDLK_F9, 0, TTY_TRACE},
             {SDLK_F9, ctrl, TTY_TRACE},
             {SDLK_F9, shift | alt, TTY_TRACE},
             {SDLK_F10, 0, 0},
             {SDLK_F11, ctrl, 0},
             {SDLK_F12, 0, 0},
             {SDLK_F12, ctrl, 0},
             // Shift+F2 saves the machine, Shift+F3 restores it; with Ctrl or Alt as well, nothing.
             {SDLK_F2, shift, TTY_SAVE_STATE},
             {SDLK_F2, KMOD_RSHIFT, TTY_SAVE_STATE},
             {SDLK_F3, shift, TTY_LOAD_STATE},
             {SDLK_F3, shift | KMOD_CAPS, TTY_LOAD_STATE},
             {SDLK_F2, shift | ctrl, 0},
             {SDLK_F3, shift | alt, 0},
             {SDLK_F5, shift, 0}}) {
        *mod().ttykey = 0x41;
        // The 0x41 preset lets the check below see any function key that writes to the latch.
        push_key(SDL_KEYDOWN, c.sym, c.mods);
        EXPECT_EQ(mod().ttyloop(), c.result)
            << "F" << c.sym - SDLK_F1 + 1 << " mods " << std::hex << c.mods;
        EXPECT_EQ(*mod().ttykey, 0x41) << "a function key never reaches the latch";
    }
}

// The command comes on release, not on press. A release carrying either Ctrl resets; a release
// with no Ctrl, or of another key, does nothing.
TEST_F(Keyboard, CtrlF12ResetsOnRelease) {
    push_key(SDL_KEYDOWN, SDLK_F12, KMOD_LCTRL);
    EXPECT_EQ(mod().ttyloop(), TTY_NOTHING);
    push_key(SDL_KEYUP, SDLK_F12, KMOD_LCTRL);
    EXPECT_EQ(mod().ttyloop(), TTY_RESET);
    push_key(SDL_KEYUP, SDLK_F12, KMOD_RCTRL);
    EXPECT_EQ(mod().ttyloop(), TTY_RESET);
    push_key(SDL_KEYUP, SDLK_F12, KMOD_NONE);
    EXPECT_EQ(mod().ttyloop(), TTY_NOTHING);
    push_key(SDL_KEYUP, SDLK_F11, KMOD_LCTRL);
    EXPECT_EQ(mod().ttyloop(), TTY_NOTHING);
    push_key(SDL_KEYUP, SDLK_a, KMOD_NONE);
    EXPECT_EQ(mod().ttyloop(), TTY_NOTHING);
    // 10 is the latch value at start-up, as TheStartUpLatchStaysUntilAKey shows, so none of these
    // events wrote to it.
    EXPECT_EQ(*mod().ttykey, 10) << "releases never reach the latch";
}

// Events wait in SDL's queue until the next ttyloop; what counts is the
// modifier state each event carries, not the state when the queue is read.
TEST_F(Keyboard, ModifiersAreThoseOfTheEvent) {
    push_key(SDL_KEYDOWN, SDLK_F12, KMOD_LCTRL);
    push_key(SDL_KEYUP, SDLK_F12, KMOD_LCTRL);
    SDL_SetModState(KMOD_NONE);  // Ctrl already released
    EXPECT_EQ(mod().ttyloop(), TTY_RESET);

    push_key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT);
    SDL_SetModState(KMOD_NONE);
    mod().ttyloop();
    EXPECT_EQ(*mod().ttykey, 0xE1);

    push_key(SDL_KEYDOWN, SDLK_a, KMOD_NONE);
    SDL_SetModState(KMOD_LSHIFT);  // Shift pressed after the key
    mod().ttyloop();
    EXPECT_EQ(*mod().ttykey, 0xC1);

    // Caps Lock travels with the event as well: 0x41 is swapped to 0x61, so 0xE1, though SDL's
    // state has no Caps Lock when the queue is read.
    push_key(SDL_KEYDOWN, SDLK_a, KMOD_CAPS);
    SDL_SetModState(KMOD_NONE);
    mod().ttyloop();
    EXPECT_EQ(*mod().ttykey, 0xE1);

    // Alt with F4 quits from the modifiers stored in the event, although SDL's state has no Alt by
    // then.
    push_key(SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(mod().ttyloop(), TTY_QUIT);
}

// Each key press overwrites the latch, so b's 0x42 | 0x80 = 0xC2 replaces a's code within the one
// call.
TEST_F(Keyboard, OnlyTheLastKeyOfOneCallIsLatched) {
    *mod().ttykey = 0;
    push_key(SDL_KEYDOWN, SDLK_a, KMOD_NONE);
    push_key(SDL_KEYDOWN, SDLK_b, KMOD_NONE);
    EXPECT_EQ(mod().ttyloop(), TTY_NOTHING);
    EXPECT_EQ(*mod().ttykey, 0xC2);
}

// ttyloop returns as soon as it meets F9. The a handled before it never reaches the latch, and c
// stays in SDL's queue, so the next call latches 0x43 | 0x80 = 0xC3.
TEST_F(Keyboard, ACommandDropsTheKeyBeforeItAndLeavesTheRestQueued) {
    *mod().ttykey = 0;
    push_key(SDL_KEYDOWN, SDLK_a, KMOD_NONE);
    push_key(SDL_KEYDOWN, SDLK_F9, KMOD_NONE);
    push_key(SDL_KEYDOWN, SDLK_c, KMOD_NONE);
    EXPECT_EQ(mod().ttyloop(), TTY_TRACE);
    EXPECT_EQ(*mod().ttykey, 0);
    EXPECT_EQ(mod().ttyloop(), TTY_NOTHING);
    EXPECT_EQ(*mod().ttykey, 0xC3);
}

// The SDL_QUIT event is used up by the first call, so a second call finds nothing and returns
// TTY_NOTHING.
TEST_F(Keyboard, ClosingTheWindowQuits) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
    EXPECT_EQ(mod().ttyloop(), TTY_QUIT);
    EXPECT_EQ(mod().ttyloop(), TTY_NOTHING);
}

// Mouse and activation events neither return a command nor touch the start-up latch value 10.
TEST_F(Keyboard, OtherEventsAreIgnored) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
    e.type = SDL_ACTIVEEVENT;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
    EXPECT_EQ(mod().ttyloop(), TTY_NOTHING);
    EXPECT_EQ(*mod().ttykey, 10);
}

// Before any key is pressed, offset 0x00 reads the start-up latch value 10 unchanged, and an empty
// ttyloop leaves it alone.
TEST_F(Keyboard, TheStartUpLatchStaysUntilAKey) {
    EXPECT_EQ(*mod().ttykey, 10);
    EXPECT_EQ(mod().ttyin(0x00), 10);
    EXPECT_EQ(mod().ttyloop(), TTY_NOTHING);
    EXPECT_EQ(*mod().ttykey, 10);
}

// A read of offset 0x00 returns the latch with bit 7 set (0xDA for z). A read of 0x10 clears bit 7
// and returns the cleared value 0x5A, and later reads stay 0x5A. A write to 0x10 clears it too,
// whatever value is written: y goes from 0xD9 to 0x59.
TEST_F(Keyboard, LatchReadStrobeAndRead) {
    press(SDLK_z, KMOD_NONE);
    EXPECT_EQ(mod().ttyin(0x00), 0xDA);
    EXPECT_EQ(mod().ttyin(0x10), 0x5A);
    EXPECT_EQ(mod().ttyin(0x00), 0x5A);
    press(SDLK_y, KMOD_NONE);
    mod().ttyout(0x10, 0xFF);
    EXPECT_EQ(mod().ttyin(0x00), 0x59);
    EXPECT_EQ(mod().ttyin(0x30), 0) << "the speaker reads 0";
}

// The window is updated on every 262nd ttyloop call, and the update covers the whole 640×480
// surface. After 262 calls there is 1 update, and after 524 more there are 3. The 262 calls that
// return TTY_TRACE early bring the count to 4.
TEST_F(Keyboard, WindowUpdatedOncePerFrame) {
    for (int i = 1; i < 262; ++i) mod().ttyloop();
    EXPECT_EQ(update_record().calls, 0);
    mod().ttyloop();
    EXPECT_EQ(update_record().calls, 1);
    EXPECT_EQ(update_record().x, 0);
    EXPECT_EQ(update_record().y, 0);
    EXPECT_EQ(update_record().w, 640);
    EXPECT_EQ(update_record().h, 480);
    for (int i = 0; i < 2 * 262; ++i) mod().ttyloop();
    EXPECT_EQ(update_record().calls, 3);
    // Calls that return early for a command still count as steps.
    for (int i = 0; i < 262; ++i) {
        push_key(SDL_KEYDOWN, SDLK_F9, KMOD_NONE);
        EXPECT_EQ(mod().ttyloop(), TTY_TRACE);
    }
    EXPECT_EQ(update_record().calls, 4);
}

// A IIe or II Plus start, the SDL modifier state to set, and the open_apple and solid_apple values
// ttyloop should leave.
struct AppleCase {
    bool iie;
    int mods;
    uint8_t open_apple, solid_apple;
};

class AppleKeys : public ConsoleTest, public ::testing::WithParamInterface<AppleCase> {};

// No key event is queued, so the Apple keys follow SDL's current modifier state and not any event.
// On a IIe, left Alt sets open_apple to 0x80 and right Alt sets solid_apple to 0x80, and both
// return to 0x00 once the state is cleared. On a II Plus the 0x80 preset must survive.
TEST_P(AppleKeys, AltKeysAreTheAppleKeysOnAIie) {
    const AppleCase &c = GetParam();
    start(c.iie);
    machine.open_apple = c.iie ? 0x00 : 0x80;  // II Plus: the console leaves them alone
    machine.solid_apple = c.iie ? 0x00 : 0x80;
    SDL_SetModState(static_cast<SDLMod>(c.mods));
    EXPECT_EQ(mod().ttyloop(), TTY_NOTHING);
    EXPECT_EQ(machine.open_apple, c.open_apple);
    EXPECT_EQ(machine.solid_apple, c.solid_apple);
    SDL_SetModState(KMOD_NONE);
    mod().ttyloop();
    EXPECT_EQ(machine.open_apple, c.iie ? 0x00 : 0x80) << "released";
}

// Ctrl with Shift sets neither Apple key; only the Alt keys count.
INSTANTIATE_TEST_SUITE_P(Modifiers, AppleKeys,
                         ::testing::Values(AppleCase{true, KMOD_NONE, 0x00, 0x00},
                                           AppleCase{true, KMOD_LALT, 0x80, 0x00},
                                           AppleCase{true, KMOD_RALT, 0x00, 0x80},
                                           AppleCase{true, KMOD_LALT | KMOD_RALT, 0x80, 0x80},
                                           AppleCase{true, KMOD_LCTRL | KMOD_LSHIFT, 0x00, 0x00},
                                           AppleCase{false, KMOD_LALT | KMOD_RALT, 0x80, 0x80}));

}  // namespace
