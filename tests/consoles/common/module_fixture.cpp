/*
 * Loads one console module with dlopen the first time a test needs it, and gives every test a
 * fresh MachineState and zeroed memory image to drive it with. The path set from the command line
 * feeds load_module, which binds the module's exports under its mod_pref prefix.
 * console_description and console_export reuse that prefix. A test runs SetUp, then start
 * (ttyinit), then store, in or out, then reads pixels from the SDL surface; TearDown calls stop
 * (ttydeinit). SDL_UpdateRect is defined here too, so every window update the module makes is
 * counted in the shared UpdateRecord before SDL draws it.
 */
#include "module_fixture.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "consoles/common/font.h"

namespace {

// Set by set_console_module_path before the first console_module call; load_module reads it only
// once.
std::string module_path;

// Without its module no test can run: say why and end the process.
[[noreturn]] void give_up(const std::string &why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(2);
}

// Returns only a symbol that was found; otherwise the process ends.
void *find_symbol(void *handle, const std::string &name) {
    void *p = dlsym(handle, name.c_str());
    if (!p) give_up(module_path + " lacks " + name);
    return p;
}

ConsoleModule load_module() {
    if (module_path.empty())
        give_up("no console module: run with --console-module=PATH/lantern.so (or glimmer.so)");
    ConsoleModule m;
    // RTLD_NOW resolves every undefined symbol at once, so an unresolved reference fails here with
    // dlerror's text, not later in a test.
    m.handle = dlopen(module_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle) give_up("dlopen " + module_path + ": " + dlerror());
    auto find = [&m](const std::string &name) { return find_symbol(m.handle, name); };
    // Assigns through the base reference, so only the ConsoleExports part is filled and handle is
    // kept.
    static_cast<ConsoleExports &>(m) = bind_console_exports(find);
    m.type = static_cast<const char *>(find("mod_type"));
    m.vers = static_cast<const char *const *>(find("mod_vers"));
    m.copr = static_cast<const char *const *>(find("mod_copr"));
    return m;
}

// Shared by the SDL_UpdateRect below and update_record(); start() resets it.
UpdateRecord updates{};

}  // namespace

const ConsoleModule &console_module() {
    // A function-local static, so the module is loaded on the first call and never closed.
    static const ConsoleModule module = load_module();
    return module;
}

void set_console_module_path(const std::string &path) { module_path = path; }

void *console_export(const char *suffix) {
    // Builds prefix + "_" + suffix, e.g. ttysdl_statesize for lantern. A missing export gives
    // null, unlike find_symbol.
    return dlsym(console_module().handle,
                 (std::string(*console_module().pref) + "_" + suffix).c_str());
}

const ConsoleDescription &console_description() {
    static const ConsoleDescription *description = [] {
        // Looked up once by the module's prefix. A prefix with no description ends the process
        // instead of returning null.
        const ConsoleDescription *d = find_console_description(*console_module().pref);
        if (!d)
            give_up(module_path + " is no SDL console these tests describe (mod_pref " +
                    *console_module().pref + ")");
        return d;
    }();
    return *description;
}

UpdateRecord &update_record() { return updates; }

// Stands in for SDL's SDL_UpdateRect so the tests can count the module's
// window updates, then hands the call on to SDL. It lives in this file, which
// every test executable links, and the executable exports it (ENABLE_EXPORTS)
// so the module binds to it before SDL's own.
extern "C" void SDL_UpdateRect(SDL_Surface *screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
    using Real = void (*)(SDL_Surface *, Sint32, Sint32, Uint32, Uint32);
    // RTLD_NEXT finds the next definition after this executable, SDL's own, resolved on the first
    // call.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_UpdateRect"));
    updates.calls++;
    updates.x = x;
    updates.y = y;
    updates.w = static_cast<int>(w);
    updates.h = static_cast<int>(h);
    // The call is counted even when SDL's function cannot be found.
    if (real) real(screen, x, y, w, h);
}

std::string case_name(const char *description) {
    std::string name;
    for (const char *p = description; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

void ConsoleTest::SetUp() {
    // No display in a test: SDL draws into memory only.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    memory.assign(TESSARY_MEMORY_SIZE, 0);
    machine = MachineState{};
    // Taken after assign, so the pointer refers to the image this test uses.
    machine.memory = memory.data();
    (void)console_module();
}

void ConsoleTest::start(bool iie) {
    // Set before ttyinit, so the console starts as the chosen model.
    machine.iie = iie ? 1 : 0;
    *mod().ttykey = 10;  // the host's start-up byte: bit 7 clear, no key
    mod().ttyinit(&machine);
    started = true;
    // On the dummy driver SDL draws its mouse pointer into the surface at
    // (0, 0); take it away so the border reads as the console left it.
    SDL_ShowCursor(SDL_DISABLE);
    // Cleared here so update counts cover only what a test does after start-up.
    update_record() = {};
    SDL_SetModState(KMOD_NONE);
}

void ConsoleTest::stop() {
    // Safe to call twice: ttydeinit runs only after a start, and TearDown relies on this.
    if (started) mod().ttydeinit();
    started = false;
}

void ConsoleTest::TearDown() { stop(); }

void ConsoleTest::store(int offset, uint8_t value) {
    // The image is updated before ttywrite, because the console reads the stored byte from memory
    // when it redraws.
    memory[offset] = value;
    mod().ttywrite(offset, value);
}

uint32_t ConsoleTest::pixel(int x, int y) const {
    SDL_Surface *s = SDL_GetVideoSurface();
    const uint8_t *p =
        static_cast<const uint8_t *>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    uint32_t raw = 0;
    // Gathers BytesPerPixel bytes with the lowest address in the lowest byte, then SDL_GetRGB
    // decodes them into 0xRRGGBB.
    for (int i = 0; i < s->format->BytesPerPixel; ++i)
        raw |= static_cast<uint32_t>(p[i]) << (8 * i);
    Uint8 r, g, b;
    SDL_GetRGB(raw, s->format, &r, &g, &b);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// Stops at the first mismatch; a zero width or height gives true.
bool ConsoleTest::all_pixels(int x, int y, int w, int h, uint32_t rgb) const {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (pixel(i, j) != rgb) return false;
    return true;
}

void ConsoleTest::push_key(int type, int sym, int mods) {
    // Sets SDL's global modifier state as well as the event's own mod field, so both agree.
    SDL_SetModState(static_cast<SDLMod>(mods));
    SDL_Event e{};
    e.type = static_cast<Uint8>(type);
    e.key.type = static_cast<Uint8>(type);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(sym);
    e.key.keysym.mod = static_cast<SDLMod>(mods);
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

::testing::AssertionResult ConsoleTest::glyph_at(int x, int y, const uint8_t *rows, int pixel_width,
                                                 uint32_t lit, uint32_t unlit) const {
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 7; ++k)
            for (int w = 0; w < pixel_width; ++w)
                for (int h = 0; h < 2; ++h) {
                    // Bit k of row i is glyph column k, with bit 0 leftmost. With pixel_width 2, k
                    // = 3 and i = 1, this checks pixels x + 6 and x + 7 on lines y + 2 and y + 3.
                    const uint32_t want = (rows[i] >> k) & 1 ? lit : unlit;
                    const int px = x + pixel_width * k + w, py = y + 2 * i + h;
                    if (pixel(px, py) != want)
                        return ::testing::AssertionFailure()
                               << "glyph row " << i << " pixel " << k << " at (" << px << "," << py
                               << ") is " << std::hex << pixel(px, py) << ", want " << want;
                }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ConsoleTest::character_at(int column, int row, char shown, bool inverse,
                                                     bool eighty) const {
    const ConsoleDescription &d = described();
    const uint8_t *rows = console::glyph_rows(static_cast<uint8_t>(shown));
    // An 80-column cell is half as wide and each glyph column one pixel wide; with a 14-pixel
    // cell, 80-column column 3 starts at display_left + 21. Inverse swaps lit and unlit.
    const int width = eighty ? d.cell_width / 2 : d.cell_width;
    return glyph_at(d.display_left + width * column, cell_y(row), rows, eighty ? 1 : 2,
                    inverse ? d.unlit : d.lit, inverse ? d.lit : d.unlit);
}

int ConsoleTest::cell_x(int column) const {
    return described().display_left + described().cell_width * column;
}

int ConsoleTest::cell_y(int row) const {
    return described().display_top + described().cell_height * row;
}

void ConsoleTest::fill_text_pages(uint8_t value) {
    // 0x800 bytes from $0400 cover both text pages, $0400-$0BFF, in main and auxiliary memory; no
    // ttywrite is sent.
    for (int base : {0x0400, 0x10400})
        for (int i = 0; i < 0x800; ++i) memory[base + i] = value;
}
