// prism's keyboard: the SDL consoles' key table, keys typed ahead and pasted
// text reaching the program one by one as it reads them, the console's own
// keys and the commands it hands the host.
#include <random>
#include <string>

#include "prism_fixture.h"

namespace {

// Stands for the program reading the keyboard: bit 7 of offset 0x00 says a key waits, and reading
// offset 0x10 takes it, after which the next waiting key appears only at a later step, as
// KeysTypedAheadWaitForTheProgram checks.
class PrismInput : public PrismTest {
protected:
    // The program takes the key waiting in the latch, if any.
    int take_key() {
        const int latch = in(0x00);
        if (!(latch & 0x80)) return -1;
        in(0x10);
        return latch & 0x7F;
    }
};

// latch is the value expected in ttykey after one frame: the character with bit 7 set, so "A"
// (0x41) is 0xC1, shifted 8 ("*", 0x2A) is 0xAA, and the left arrow is code 8, giving 0x88.
struct KeyCase {
    const char *description;
    SDL_Keycode sym;
    int mods;
    int latch;
};

const KeyCase key_cases[] = {
    {"letter types a capital", SDLK_a, 0, 0xC1},
    {"shift types lower case", SDLK_a, KMOD_LSHIFT, 0xE1},
    {"ctrl types a control code", SDLK_a, KMOD_LCTRL, 0x81},
    {"caps lock swaps the case", SDLK_a, KMOD_CAPS, 0xE1},
    {"ctrl 2 is code 0", SDLK_2, KMOD_RCTRL, 0x80},
    {"shifted digit", SDLK_8, KMOD_RSHIFT, 0xAA},
    {"left arrow", SDLK_LEFT, 0, 0x88},
    {"up arrow", SDLK_UP, 0, 0x8B},
    {"right arrow", SDLK_RIGHT, 0, 0x95},
    {"down arrow", SDLK_DOWN, 0, 0x8A},
    {"return", SDLK_RETURN, 0, 0x8D},
    {"escape", SDLK_ESCAPE, 0, 0x9B},
};

class PrismKeys : public PrismInput, public ::testing::WithParamInterface<KeyCase> {};

// One frame gives the console its chance to take the pushed SDL event before the latch is read.
TEST_P(PrismKeys, KeyReachesTheLatch) {
    const KeyCase &c = GetParam();
    start(true);
    push_key(SDL_KEYDOWN, c.sym, c.mods);
    frame();
    EXPECT_EQ(int(*mod().ttykey), c.latch);
}

// case_name turns each description into a test name, every character that is not a letter or digit
// becoming '_'.
INSTANTIATE_TEST_SUITE_P(Table, PrismKeys, ::testing::ValuesIn(key_cases),
                         [](const auto &info) { return case_name(info.param.description); });

// command is what frame() must return; in the slot rows it is 10 plus the slot, so F6 for slot 6
// gives 16 and F8 for slot 0 gives 10.
struct CommandCase {
    const char *description;
    int type;
    SDL_Keycode sym;
    int mods;
    int command;
};

const CommandCase command_cases[] = {
    {"alt F4 quits", SDL_KEYDOWN, SDLK_F4, KMOD_LALT, TTY_QUIT},
    {"F6 configures slot 6", SDL_KEYDOWN, SDLK_F6, 0, 16},
    {"F8 configures slot 0", SDL_KEYDOWN, SDLK_F8, 0, 10},
    {"F9 toggles the trace", SDL_KEYDOWN, SDLK_F9, KMOD_LCTRL, TTY_TRACE},
    {"releasing ctrl F12 resets", SDL_KEYUP, SDLK_F12, KMOD_LCTRL, TTY_RESET},
    {"shift F2 saves the machine", SDL_KEYDOWN, SDLK_F2, KMOD_LSHIFT, TTY_SAVE_STATE},
    {"shift F3 restores it", SDL_KEYDOWN, SDLK_F3, KMOD_LSHIFT, TTY_LOAD_STATE},
    {"page down runs unpaced", SDL_KEYDOWN, SDLK_PAGEDOWN, 0, TTY_FAST_FORWARD},
};

class PrismCommands : public PrismInput, public ::testing::WithParamInterface<CommandCase> {};

// Besides the command, bit 7 of the latch must stay clear, so a command key never also types a
// character.
TEST_P(PrismCommands, KeyGivesTheCommand) {
    const CommandCase &c = GetParam();
    start(true);
    push_key(c.type, c.sym, c.mods);
    EXPECT_EQ(frame(), c.command);
    EXPECT_EQ(*mod().ttykey & 0x80, 0) << "nothing typed";
}

INSTANTIATE_TEST_SUITE_P(Table, PrismCommands, ::testing::ValuesIn(command_cases),
                         [](const auto &info) { return case_name(info.param.description); });

TEST_F(PrismInput, FastForwardLastsWhileTheKeyIsHeld) {
    start(true);
    push_key(SDL_KEYDOWN, SDLK_PAGEDOWN, 0);
    EXPECT_EQ(frame(), TTY_FAST_FORWARD);
    // Built by hand because push_key never sets repeat; a held key's repeats must not restart
    // fast-forward.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_PAGEDOWN;
    e.key.repeat = 1;
    SDL_PushEvent(&e);
    EXPECT_EQ(frame(), 0) << "a repeat changes nothing";
    push_key(SDL_KEYUP, SDLK_PAGEDOWN, 0);
    EXPECT_EQ(frame(), TTY_NORMAL_SPEED);
}

// All three keys arrive in one frame, yet only "A" reaches the latch; the five further frames show
// that the latch waits for the program instead of being overwritten.
TEST_F(PrismInput, KeysTypedAheadWaitForTheProgram) {
    start(true);
    push_key(SDL_KEYDOWN, SDLK_a, 0);
    push_key(SDL_KEYDOWN, SDLK_b, 0);
    push_key(SDL_KEYDOWN, SDLK_c, 0);
    frame();
    for (int i = 0; i < 5; ++i) frame();  // the program is busy: the first key stays
    EXPECT_EQ(take_key(), 'A');
    EXPECT_EQ(take_key(), -1) << "the next key comes at the next step";
    step();
    EXPECT_EQ(take_key(), 'B');
    step();
    EXPECT_EQ(take_key(), 'C');
    frame();
    EXPECT_EQ(take_key(), -1);
}

TEST_F(PrismInput, PastedMonitorCommandsArriveWholeWhileTheProgramIsBusy) {
    // 2,000 characters of monitor commands; the program takes a key, then
    // sometimes stays away for up to several frames (a scroll, a redraw).
    std::string text;
    // Hex dump lines about 33 characters long, repeated until 2,000 characters and then cut
    // mid-line, so the text ends without a newline.
    for (int line = 0; text.size() < 2000; ++line) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04X:%02X %02X %02X %02X %02X %02X %02X %02X\n",
                      0x1000 + 8 * line, line & 0xFF, (line * 3) & 0xFF, (line * 5) & 0xFF,
                      (line * 7) & 0xFF, 1, 2, 3, line >> 8);
        text += buf;
    }
    text.resize(2000);
    start(true);
    ASSERT_EQ(SDL_SetClipboardText(text.c_str()), 0) << SDL_GetError();
    push_key(SDL_KEYDOWN, SDLK_INSERT, KMOD_LSHIFT);
    // A fixed seed keeps the busy spells the same on every run.
    std::mt19937 busy(14);
    std::string received;
    // The 3,000,000-step cap ends the loop if characters are lost, and the final comparison then
    // reports the difference.
    for (int steps = 0; steps < 3'000'000 && received.size() < text.size(); ++steps) {
        step();
        const int key = take_key();
        if (key < 0) continue;
        // Return reaches the program as 0x0D, so it is turned back into '\n' for the comparison
        // with the clipboard text.
        received += key == 0x0D ? '\n' : char(key);
        // One key in four is followed by up to 1,499 idle steps, about 5.7 frames at 262 steps a
        // frame.
        for (int wait = int(busy() % 4) == 0 ? int(busy() % 1500) : 0; wait > 0; --wait) step();
    }
    EXPECT_EQ(received, text);
}

TEST_F(PrismInput, LeftAndRightAltAreTheAppleKeys) {
    start(true);
    SDL_SetModState(KMOD_LALT);
    frame();
    EXPECT_EQ(machine.open_apple, SWITCH_ON);
    EXPECT_EQ(machine.solid_apple, SWITCH_OFF);
    SDL_SetModState(KMOD_RALT);
    frame();
    EXPECT_EQ(machine.open_apple, SWITCH_OFF);
    EXPECT_EQ(machine.solid_apple, SWITCH_ON);
    // SDL's modifier state outlives the test, so it is cleared for the tests that follow.
    SDL_SetModState(KMOD_NONE);
}

TEST_F(PrismInput, MuteKeyShowsInTheTitle) {
    start(true);
    push_key(SDL_KEYDOWN, SDLK_F11, 0);
    frame();
    SDL_Window *w = nullptr;
    // The window is found by trying IDs 1 to 63, as the fixture does, because the test holds no
    // handle to it.
    for (Uint32 id = 1; id < 64 && !w; ++id) w = SDL_GetWindowFromID(id);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "Tessary - Apple IIe (muted)");
    push_key(SDL_KEYDOWN, SDLK_F11, 0);
    frame();
    EXPECT_STREQ(SDL_GetWindowTitle(w), "Tessary - Apple IIe");
}

}  // namespace
