// The window around the picture: title, scaling, presenting only when
// something changed, drive lights and dropped disk images.
#include "prism_fixture.h"

namespace {

class PrismWindow : public PrismTest {
protected:
    // Finds the module's window by probing SDL window IDs 1 to 63 and returning the first that
    // exists.
    SDL_Window *window() {
        for (Uint32 id = 1; id < 64; ++id)
            if (SDL_Window *w = SDL_GetWindowFromID(id)) return w;
        return nullptr;
    }
};

TEST_F(PrismWindow, IdentityTitleAndResizableWindow) {
    EXPECT_STREQ(*mod().name, "Prism");
    EXPECT_STREQ(*mod().pref, "ttyprism");
    // Set to on before start so the assertion after start shows a IIe start clearing it.
    machine.open_apple = SWITCH_ON;
    start(true);
    EXPECT_EQ(machine.open_apple, SWITCH_OFF) << "a IIe starts with the apple keys up";
    ASSERT_NE(window(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window()), "Tessary - Apple IIe");
    EXPECT_TRUE(SDL_GetWindowFlags(window()) & SDL_WINDOW_RESIZABLE);
    int w = 0, h = 0;
    SDL_GetWindowSize(window(), &w, &h);
    // w * 3 == h * 4 holds exactly for 4:3, such as 640x480.
    EXPECT_EQ(w * 3, h * 4) << "4:3";
    stop();
    // A second start, as a II Plus and without services, checks the title again.
    start(false, false);
    EXPECT_STREQ(SDL_GetWindowTitle(window()), "Tessary - Apple II Plus") << "without services too";
}

TEST_F(PrismWindow, PresentsOnlyWhenThePictureChangesAndAtMostOncePerRefresh) {
    start(true);
    show();
    // Later counts are taken relative to this settled value.
    const int after_first = present_count();
    EXPECT_GE(after_first, 1);
    for (int i = 0; i < 10; ++i) {
        frame();
        SDL_Delay(2);
    }
    EXPECT_EQ(present_count(), after_first) << "nothing changed, nothing presented";

    // Many changes in frames shorter than a refresh: fewer presents than frames.
    const uint64_t start_time = SDL_GetTicks64();
    for (int i = 0; i < 30; ++i) {
        // The byte alternates between 0xC1 and 0xC2, so every frame changes the picture.
        store(0x0400, uint8_t(0xC1 + (i & 1)));
        frame();
    }
    const uint64_t ms = SDL_GetTicks64() - start_time;
    const int presents = present_count() - after_first;
    // Refreshes are taken as about 16 ms each, with two more allowed. A 100 ms run, for example,
    // allows at most 8 presents.
    EXPECT_LE(presents, int(ms / 16) + 2) << "at most one present per refresh (" << ms << " ms)";

    // A write to the page not shown changes nothing.
    show();
    const int settled = present_count();
    store(0x0800, 0xC1);
    for (int i = 0; i < 5; ++i) {
        // Each delay is longer than a refresh, so any due present would not be held back for
        // timing.
        SDL_Delay(17);
        frame();
    }
    EXPECT_EQ(present_count(), settled);
}

TEST_F(PrismWindow, IntegerScaleKeepsThePictureAtFourToThree) {
    start(true);
    // 1500x900 is neither 4:3 nor a whole multiple of 640x480, yet the logical size must stay
    // 640x480.
    SDL_SetWindowSize(window(), 1500, 900);
    SDL_Renderer *r = SDL_GetRenderer(window());
    EXPECT_TRUE(SDL_RenderGetIntegerScale(r));
    int w = 0, h = 0;
    SDL_RenderGetLogicalSize(r, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_F(PrismWindow, AltEnterTogglesFullscreen) {
    start(true);
    push_key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
    frame();
    EXPECT_TRUE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Bit 7 of ttykey is the key latch; it stays clear when Alt+Enter is taken as a window
    // command.
    EXPECT_EQ(*mod().ttykey & 0x80, 0) << "Alt+Enter types nothing";
    push_key(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT);
    frame();
    // In SDL 2, FULLSCREEN_DESKTOP contains the FULLSCREEN bit, so its absence rules out both
    // modes.
    EXPECT_FALSE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(PrismWindow, DriveLightsShowActivityAndTrack) {
    FakeHost &host = fake_host();
    host.drive_known[6][0] = host.drive_known[6][1] = true;
    host.drives[6][0] = TessaryDriveStatus{1, 1, 0, 0, 17};
    start(true);
    show();
    // The strip under the picture: slot label, then drive 1's light.
    const std::vector<uint32_t> px = window_pixels();
    auto any = [&](int x0, int x1, uint32_t colour) {
        // Looks for an exact colour in rows 444 to 469 from x0 up to x1. The index y * 640 + x
        // assumes window_pixels is 640 pixels wide.
        for (int y = 444; y < 470; ++y)
            for (int x = x0; x < x1; ++x)
                if (px[y * 640 + x] == colour) return true;
        return false;
    };
    EXPECT_TRUE(any(60, 72, 0x30E040)) << "drive 1 reading: green";
    EXPECT_FALSE(any(60, 640, 0xFF3020));
    // Only the writing flag changes, so the colour change comes from that flag alone.
    host.drives[6][0].writing = 1;
    show();
    const std::vector<uint32_t> after = window_pixels();
    bool red = false;
    for (int y = 444; y < 470; ++y)
        for (int x = 60; x < 72; ++x) red |= after[y * 640 + x] == 0xFF3020;
    EXPECT_TRUE(red) << "drive 1 writing: red";
}

TEST_F(PrismWindow, DroppedImageGoesIntoTheFirstDiskDrive) {
    FakeHost &host = fake_host();
    host.drive_known[6][0] = true;
    host.drive_known[5][0] = true;
    // Slots 6 and 5 report a first drive, and slot 6 refuses the mount. The expected order of
    // calls is therefore 6, then 5.
    host.refuse_mount_slot = 6;
    start(true);
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    // Allocated with SDL so that whoever handles the drop can release it with SDL_free, as SDL's
    // own drop events require.
    e.drop.file = SDL_strdup("/tmp/some disk.dsk");
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    frame();
    ASSERT_EQ(host.mounts.size(), 2u)
        << "slot 6 refused, slot 5 took it; no slot without drives was asked";
    EXPECT_EQ(host.mounts[0], "6,1,/tmp/some disk.dsk");
    EXPECT_EQ(host.mounts[1], "5,1,/tmp/some disk.dsk");
}

}  // namespace
