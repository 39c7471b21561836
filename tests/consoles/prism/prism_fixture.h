// Loads the real prism.so with dlopen and runs it as the host would, on SDL
// 2's dummy video and audio drivers: a fresh MachineState and memory image
// for every test, ttyinit before and ttydeinit after, and a fake set of host
// services whose cycle count advances 65 cycles per ttyloop call.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console_exports.h"
#include "tessary/plugin.h"

struct PrismModule : ConsoleExports {
    void *handle = nullptr;
    module_hostservices_fn hostservices = nullptr;
};
const PrismModule &prism_module();

// How many times the module presented its window.
int &present_count();

// What the fake host knows and records.
struct FakeHost {
    uint32_t cycle;
    std::vector<TessarySoundEvent> sound_events;  // handed out by sound_read
    TessaryDriveStatus drives[8][2];
    bool drive_known[8][2];
    std::vector<std::string> mounts;   // "slot,drive,path" per mount call
    int refuse_mount_slot;             // mount refused in this slot (0: none)
    std::vector<std::string> paddles;  // "x,y,buttons" per paddles call
};
FakeHost &fake_host();
// The record handed to the module: cycles_per_second 1020484, a IIe.
TessaryHostServices &fake_services();

std::string case_name(const char *description);

class PrismTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the console; with services unless told not to.
    void start(bool iie, bool with_services = true);
    // Stops it (ttydeinit) before the test ends, e.g. to read a WAV file.
    void stop();

    // One ttyloop call (65 cycles); returns its command code.
    int step();
    // A frame of ttyloop calls (262); returns the first non-zero command.
    int frame();
    // Frames until the window shows the current picture (a present is due
    // at most once per display refresh).
    void show();

    void store(int offset, uint8_t value);
    int in(int low) { return mod().ttyin(low); }
    void out(int low) { mod().ttyout(low, 0); }

    // Graphics, full screen, page 1; hi-res or low resolution.
    void graphics(bool hires);

    // A pixel of the window as 0xRRGGBB (the window is 640x480 at scale 1).
    uint32_t pixel(int x, int y);
    std::vector<uint32_t> window_pixels();

    void push_key(int type, SDL_Keycode sym, int mods);

    const PrismModule &mod() const { return prism_module(); }

    MachineState machine{};
    std::vector<uint8_t> memory;
    bool started = false;
};
