// prism's joystick: the mouse (Joystick=Mouse in tessary.ini) or a game
// controller (SDL's virtual controller stands in for a plugged-in one) handed
// to the host's game port through the paddles service, on both models.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "prism_fixture.h"

namespace {

class PrismJoystick : public PrismTest {
protected:
    // Runs the console in a folder whose tessary.ini says Joystick=`source`.
    void start_with(const char *source, bool iie) {
        char pattern[] = "/tmp/prism-joystick-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::ofstream(folder_ / "tessary.ini") << "[prism]\nJoystick=" << source << "\n";
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        start(iie);
    }
    void TearDown() override {
        PrismTest::TearDown();
        if (!folder_.empty()) {
            std::filesystem::current_path(previous_);
            std::filesystem::remove_all(folder_);
        }
    }
    void mouse_at(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void mouse_button(bool down, Uint8 button) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // The last reading handed to the host, after a frame to take the events
    // and one to hand them over.
    std::string reading() {
        frame();
        frame();
        return fake_host().paddles.empty() ? "none" : fake_host().paddles.back();
    }
    std::filesystem::path folder_, previous_;
};

// The window is 640x480: its edges are the paddles' ends.
TEST_F(PrismJoystick, MouseAcrossTheWindowIsThePaddlesTravel) {
    struct Case {
        int x, y;
        const char *reading;
    };
    const Case cases[] = {
        {0, 0, "0,0,0"}, {639, 479, "255,255,0"}, {320, 240, "127,127,0"}, {-5, 900, "0,255,0"}};
    for (bool iie : {false, true}) {
        start_with("Mouse", iie);
        EXPECT_EQ(reading(), "none") << "nothing until the mouse is over the window";
        for (const Case &c : cases) {
            mouse_at(c.x, c.y);
            EXPECT_EQ(reading(), c.reading) << c.x << "," << c.y << " iie " << iie;
        }
        TearDown();
        folder_.clear();
        SetUp();
    }
}

TEST_F(PrismJoystick, MouseButtonsAreTheGamePortButtons) {
    struct Case {
        bool down;
        Uint8 button;
        int buttons;
    };
    const Case cases[] = {{true, SDL_BUTTON_LEFT, 1},
                          {true, SDL_BUTTON_RIGHT, 3},
                          {false, SDL_BUTTON_LEFT, 2},
                          {true, SDL_BUTTON_MIDDLE, 2},
                          {false, SDL_BUTTON_RIGHT, 0}};
    for (bool iie : {false, true}) {
        start_with("Mouse", iie);
        mouse_at(0, 0);
        for (const Case &c : cases) {
            mouse_button(c.down, c.button);
            EXPECT_EQ(reading(), "0,0," + std::to_string(c.buttons)) << " iie " << iie;
            // The buttons travel to the game port, not to the apple keys.
            EXPECT_EQ(machine.open_apple, SWITCH_OFF);
        }
        TearDown();
        folder_.clear();
        SetUp();
    }
}

// A host of the first record of interface 2 has no paddles service: the
// buttons then press the IIe's apple keys, as they always did.
TEST_F(PrismJoystick, WithoutTheServiceButtonsPressTheAppleKeys) {
    fake_services().size = offsetof(TessaryHostServices, paddles);
    start_with("Mouse", true);
    mouse_at(10, 10);
    mouse_button(true, SDL_BUTTON_RIGHT);
    reading();
    EXPECT_TRUE(fake_host().paddles.empty());
    EXPECT_EQ(machine.open_apple, SWITCH_OFF);
    EXPECT_EQ(machine.solid_apple, SWITCH_ON);
}

TEST_F(PrismJoystick, NoneLeavesTheGamePortToTheHost) {
    start_with("None", true);
    mouse_at(10, 10);
    EXPECT_EQ(reading(), "none");
}

TEST_F(PrismJoystick, ControllerStickAndButtonsThenUnplugged) {
    // The dummy window never has the focus, without which SDL drops the
    // controller's input.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0 || !SDL_IsGameController(index)) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        GTEST_SKIP() << "SDL offers no virtual game controller: " << SDL_GetError();
    }
    SDL_Joystick *device = SDL_JoystickOpen(index);
    ASSERT_NE(device, nullptr);
    struct Case {
        Sint16 x, y;
        bool a, b;
        const char *reading;
    };
    const Case cases[] = {{0, 0, false, false, "128,128,0"},
                          {-32768, 32767, true, false, "0,255,1"},
                          {32767, -32768, false, true, "255,0,2"},
                          {-256, 255, true, true, "127,128,3"}};
    start_with("Controller", false);
    for (const Case &c : cases) {
        SDL_JoystickSetVirtualAxis(device, SDL_CONTROLLER_AXIS_LEFTX, c.x);
        SDL_JoystickSetVirtualAxis(device, SDL_CONTROLLER_AXIS_LEFTY, c.y);
        SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_A, c.a);
        SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_B, c.b);
        SDL_JoystickUpdate();
        EXPECT_EQ(reading(), c.reading) << c.x << "," << c.y;
    }
    SDL_JoystickClose(device);
    SDL_JoystickDetachVirtual(index);
    EXPECT_EQ(reading(), "-1,0,0") << "unplugged: the game port goes back to the host";
    stop();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
