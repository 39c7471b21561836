/*
 * Loads the prism console module once with dlopen, binds its exports and its prefixed hostservices
 * entry, and gives it a fake host whose callbacks record mounts, paddle readings and sound reads
 * in one global FakeHost. PrismTest::SetUp resets memory, machine state, that host and the
 * services table, and start then calls ttyinit followed by hostservices. step advances the host
 * clock by one line of 65 cycles and runs ttyloop; frame is 262 steps, and show runs frames until
 * the SDL_RenderPresent wrapper here counts a present. Window pixels are read back through SDL for
 * the picture tests.
 */
#include "prism_fixture.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

PrismModule load_module() {
    PrismModule m;
    m.handle = dlopen(PRISM_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    // Every test needs the module, so a load failure aborts the whole run instead of failing test
    // by test.
    if (!m.handle) {
        ADD_FAILURE() << "dlopen " << PRISM_MODULE_PATH << ": " << dlerror();
        std::abort();
    }
    auto find = [&m](const std::string &name) {
        void *p = dlsym(m.handle, name.c_str());
        if (!p) {
            ADD_FAILURE() << PRISM_MODULE_PATH << " lacks " << name;
            std::abort();
        }
        return p;
    };
    static_cast<ConsoleExports &>(m) = bind_console_exports(find);
    // pref points to the module's own name string, and the hostservices symbol is that string
    // followed by "_hostservices".
    const std::string prefix = std::string(*m.pref) + "_";
    m.hostservices = reinterpret_cast<module_hostservices_fn>(find(prefix + "hostservices"));
    return m;
}

FakeHost host;
int presents;

uint32_t fake_cycles() { return host.cycle; }

// Hands out queued events oldest first, at most max of them, and returns 0 once the queue is
// empty.
int fake_sound_read(TessarySoundEvent *events, int max) {
    int n = 0;
    while (n < max && !host.sound_events.empty()) {
        events[n++] = host.sound_events.front();
        host.sound_events.erase(host.sound_events.begin());
    }
    return n;
}

int fake_drive_status(int slot, int drive, TessaryDriveStatus *status) {
    // A slot outside 0 to 7, a drive other than 1 or 2, or a drive not marked known gives -1 and
    // leaves status untouched.
    if (slot < 0 || slot > 7 || drive < 1 || drive > 2 || !host.drive_known[slot][drive - 1])
        return -1;
    *status = host.drives[slot][drive - 1];
    return 0;
}

int fake_mount(int slot, int drive, const char *path) {
    std::ostringstream call;
    call << slot << "," << drive << "," << path;
    host.mounts.push_back(call.str());
    // Every call is recorded, refused ones too; only refuse_mount_slot fails.
    return slot == host.refuse_mount_slot ? -1 : 0;
}

void fake_paddles(int x, int y, int buttons) {
    // Stored as "x,y,buttons" text, the form the joystick tests compare, such as "255,255,0".
    host.paddles.push_back(std::to_string(x) + "," + std::to_string(y) + "," +
                           std::to_string(buttons));
}

TessaryHostServices services{};

}  // namespace

const PrismModule &prism_module() {
    // A function-local static loads the module on first use and keeps it loaded for the rest of
    // the process.
    static const PrismModule module = load_module();
    return module;
}

int &present_count() { return presents; }
FakeHost &fake_host() { return host; }
TessaryHostServices &fake_services() { return services; }

// Stands in for SDL's SDL_RenderPresent so the tests can count the module's
// presents, then hands the call on to SDL.
extern "C" void SDL_RenderPresent(SDL_Renderer *renderer) {
    using Real = void (*)(SDL_Renderer *);
    // RTLD_NEXT finds SDL's own definition after this one; if it is missing, presents are still
    // counted.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    ++presents;
    if (real) real(renderer);
}

std::string case_name(const char *description) {
    std::string name;
    for (const char *p = description; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

void PrismTest::SetUp() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    memory.assign(TESSARY_MEMORY_SIZE, 0);
    machine = MachineState{};
    // memory is sized first, so the pointer handed to the module stays valid until the next SetUp.
    machine.memory = memory.data();
    host = FakeHost{};
    host.cycle = 1000;
    services = TessaryHostServices{};
    services.version = TESSARY_INTERFACE_VERSION;
    // A full size tells the module that every field, paddles included, is present; a test may
    // shrink it before start.
    services.size = sizeof services;
    services.iie = 1;
    services.cycles_per_second = 1020484;
    services.cycles = fake_cycles;
    services.sound_read = fake_sound_read;
    services.drive_status = fake_drive_status;
    services.mount = fake_mount;
    services.paddles = fake_paddles;
    (void)prism_module();
}

void PrismTest::start(bool iie, bool with_services) {
    machine.iie = iie ? 1 : 0;
    services.iie = iie ? 1 : 0;
    *mod().ttykey = 10;  // the host's start-up byte: no key
    mod().ttyinit(&machine);
    if (with_services) mod().hostservices(&services);
    started = true;
    presents = 0;
}

void PrismTest::stop() {
    if (started) mod().ttydeinit();
    started = false;
}

void PrismTest::TearDown() { stop(); }

int PrismTest::step() {
    // 65 cycles a step and 262 steps a frame make 17,030 cycles, about 59.9 frames a second at
    // 1,020,484 cycles a second.
    host.cycle += 65;
    return mod().ttyloop();
}

int PrismTest::frame() {
    int command = 0;
    // Only the first command of the frame is returned; later ones are dropped.
    for (int i = 0; i < 262; ++i)
        if (const int c = step(); c && !command) command = c;
    return command;
}

void PrismTest::show() {
    const int before = presents;
    // Stops at the first counted present, or after 50 frames without one, sleeping 5 ms between
    // tries.
    for (int i = 0; i < 50 && presents == before; ++i) {
        frame();
        if (presents == before) SDL_Delay(5);
    }
}

void PrismTest::store(int offset, uint8_t value) {
    memory[offset] = value;
    mod().ttywrite(offset, value);
}

void PrismTest::graphics(bool hires) {
    in(0x50);
    in(0x52);
    in(0x54);
    in(hires ? 0x57 : 0x56);
}

std::vector<uint32_t> PrismTest::window_pixels() {
    SDL_Window *window = nullptr;
    for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
    std::vector<uint32_t> pixels(640 * 480);
    if (!window) {
        ADD_FAILURE() << "no window";
        return pixels;
    }
    SDL_Renderer *renderer = SDL_GetRenderer(window);
    EXPECT_EQ(
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 640 * 4),
        0)
        << SDL_GetError();
    // Alpha is cleared so pixels compare against 0xRRGGBB constants such as the palette.
    for (uint32_t &p : pixels) p &= 0xFFFFFF;
    return pixels;
}

uint32_t PrismTest::pixel(int x, int y) { return window_pixels()[y * 640 + x]; }

void PrismTest::push_key(int type, SDL_Keycode sym, int mods) {
    // Both SDL's global modifier state and the event's own field carry the modifiers.
    SDL_SetModState(static_cast<SDL_Keymod>(mods));
    SDL_Event e{};
    e.type = static_cast<Uint32>(type);
    e.key.type = static_cast<Uint32>(type);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = static_cast<Uint16>(mods);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}
