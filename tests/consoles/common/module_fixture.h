// Loads one real SDL console module (lantern.so or glimmer.so) with dlopen and
// runs it on SDL's dummy video driver, as the host would: a fresh MachineState
// and memory image for every test, ttyinit before and ttydeinit after.
//
// The executable is told which module to load on its command line,
// --console-module=PATH (see console_test_main.cpp); the module's own mod_pref
// gives the prefix of its exports, so the same tests run against either.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console_description.h"
#include "console_exports.h"
#include "tessary/plugin.h"

struct ConsoleModule : ConsoleExports {
    void *handle = nullptr;
    const char *type = nullptr;
    const char *const *vers = nullptr;
    const char *const *copr = nullptr;
};

// The file named by --console-module=, set once by main before the tests run.
void set_console_module_path(const std::string &path);

// The module under test, loaded once per process (ends the process with a
// message if it cannot be loaded or lacks an export).
const ConsoleModule &console_module();

// One of the module's exports by its name without the prefix ("statesize"),
// or null when it has none.
void *console_export(const char *suffix);

// How the module under test differs from the other SDL console.
const ConsoleDescription &console_description();

// How many times the module called SDL_UpdateRect, and the last rectangle.
struct UpdateRecord {
    int calls;
    int x, y, w, h;
};
UpdateRecord &update_record();

// A readable test name from a case's description ("text page 1" -> text_page_1).
std::string case_name(const char *description);

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the console for a II Plus (iie false) or a IIe.
    void start(bool iie);

    // Ends the console started by start(), so a test can start it afresh.
    void stop();

    // Puts `value` into the memory image at `offset` and announces the write
    // as the host does after a display-memory store.
    void store(int offset, uint8_t value);

    // The colour of a screen pixel as 0xRRGGBB, read from the real surface.
    uint32_t pixel(int x, int y) const;

    // True when every pixel of the rectangle has this colour.
    bool all_pixels(int x, int y, int w, int h, uint32_t rgb) const;

    // True when the glyph rows are drawn with their top-left pixel at (x, y):
    // each glyph pixel `pixel_width` screen pixels wide and two rows high,
    // `lit` where a bit is set and `unlit` elsewhere.
    ::testing::AssertionResult glyph_at(int x, int y, const uint8_t *rows, int pixel_width,
                                        uint32_t lit, uint32_t unlit) const;

    // A character in the console's text colours at 40-column cell (column,
    // row), or at 80-column cell (column 0-79, row) when `eighty` is set.
    ::testing::AssertionResult character_at(int column, int row, char shown, bool inverse,
                                            bool eighty = false) const;

    // Top-left screen pixel of a 40-column cell (rows past 23 lie below the display).
    int cell_x(int column) const;
    int cell_y(int row) const;

    // Fills both text pages (main and auxiliary) with `value` without telling
    // the console, as memory holds it before the program draws.
    void fill_text_pages(uint8_t value);

    // Pushes a key event with the modifier state `mods` in force.
    void push_key(int type, int sym, int mods);

    // A display switch read ($C050-$C05F) or any other ttyin/ttyout.
    int in(int low) { return mod().ttyin(low); }
    void out(int low) { mod().ttyout(low, 0); }

    const ConsoleModule &mod() const { return console_module(); }
    const ConsoleDescription &described() const { return console_description(); }

    MachineState machine{};
    std::vector<uint8_t> memory;
    bool started = false;
};
