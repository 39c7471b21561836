// The terminal console sounds the speaker too: the real quillon.so, started
// on a pseudo-terminal in a child process with the host's services faked,
// records a program's tone with TESSARY_AUDIO_WAV (SDL 2's dummy audio).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tessary/plugin.h"

namespace {

// The simulated clock: the child's loop moves it forward and fake_cycles hands it to the console,
// so the console sees only the time this test steps through.
uint32_t cycle = 1000;
uint32_t fake_cycles() { return cycle; }

// In the child: the console on the terminal, two seconds of a program that
// toggles the speaker every 510 cycles while the host steps every 65.
[[noreturn]] void run_console(const char *wav) {
    // Set before the module is loaded, so its audio goes to the WAV file named here through SDL's
    // dummy driver.
    setenv("TESSARY_AUDIO_WAV", wav, 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TERM", "xterm-256color", 1);
    void *h = dlopen(QUILLON_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    // Exit codes 2 and 3 tell a failed load from a missing symbol when the parent checks the
    // status; _exit skips the forked copy's atexit handlers.
    if (!h) _exit(2);
    auto find = [h](const char *name) {
        void *p = dlsym(h, name);
        if (!p) _exit(3);
        return p;
    };
    auto ttyinit = reinterpret_cast<tty_init_fn>(find("ttywin_ttyinit"));
    auto ttyloop = reinterpret_cast<tty_loop_fn>(find("ttywin_ttyloop"));
    auto ttyin = reinterpret_cast<tty_in_fn>(find("ttywin_ttyin"));
    auto ttydeinit = reinterpret_cast<tty_deinit_fn>(find("ttywin_ttydeinit"));
    auto hostservices = reinterpret_cast<module_hostservices_fn>(find("ttywin_hostservices"));
    // Static, so the memory and machine the console is given pointers to stay in place for the
    // whole run.
    static std::vector<uint8_t> memory(TESSARY_MEMORY_SIZE);
    static MachineState machine{};
    machine.iie = 1;
    machine.memory = memory.data();
    ttyinit(&machine);
    static TessaryHostServices services{};
    services.version = TESSARY_INTERFACE_VERSION;
    services.size = sizeof services;
    services.iie = 1;
    services.cycles_per_second = 1020484;
    services.cycles = fake_cycles;
    hostservices(&services);
    // Each pass jumps to the nearer event: toggles fall at 1510, 2020 and so on, steps at 1065,
    // 1130 and so on. When both fall on one cycle (every 6630), the toggle is handled first. A
    // toggle every 510 cycles makes a period of 1020 cycles, the pitch the test expects.
    uint32_t next_step = cycle + 65, next_toggle = cycle + 510;
    const uint32_t end = cycle + 2 * 1020484;
    while (cycle < end) {
        cycle = std::min(next_step, next_toggle);
        if (cycle == next_toggle) {
            ttyin(0x30);
            next_toggle += 510;
        }
        if (cycle == next_step) {
            ttyloop();
            next_step += 65;
        }
    }
    ttydeinit();
    _exit(0);
}

TEST(QuillonSpeaker, ProgramToneIsRecordedAtItsPitch) {
    char dir_template[] = "/tmp/quillon_speaker_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string wav = std::string(dir_template) + "/speaker.wav";
    int master = -1;
    winsize size{30, 100, 0, 0};
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(child, 0);
    if (child == 0) run_console(wav.c_str());
    // Read what the console draws so it never blocks on a full terminal.
    char buf[4096];
    int status = 0;
    // Up to 60000 ms in 10 ms polls. It stops early on end of file or an error from the master, or
    // once the child has exited.
    for (int waited = 0; waited < 60000; waited += 10) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) > 0 && read(master, buf, sizeof buf) <= 0) break;
        if (waitpid(child, &status, WNOHANG) == child) break;
    }
    waitpid(child, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status)) << "the console did not finish";
    ASSERT_EQ(WEXITSTATUS(status), 0);

    std::ifstream f(wav, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::remove(wav.c_str());
    rmdir(dir_template);
    // The file must hold more than a 44-byte header plus 48000 four-byte frames. The sample rate
    // is read from header bytes 24 to 26, little-endian.
    ASSERT_GT(b.size(), 44u + 4 * 48000);
    const int rate = int(uint8_t(b[24]) | uint8_t(b[25]) << 8 | uint8_t(b[26]) << 16);
    std::vector<int16_t> left;
    // The left channel is the first little-endian 16-bit sample of each four-byte frame.
    for (size_t i = 44; i + 4 <= b.size(); i += 4)
        left.push_back(int16_t(uint16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8)));
    double first = -1, last = -1;
    int crossings = 0;
    // The first quarter of the samples is skipped. Each rising zero crossing is placed by linear
    // interpolation: samples -100 then 300 give t = (i - 1) + 100 / 400.
    for (size_t i = left.size() / 4 + 1; i < left.size(); ++i)
        if (left[i - 1] < 0 && left[i] >= 0) {
            const double t = double(i - 1) + double(-left[i - 1]) / double(left[i] - left[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    ASSERT_GT(crossings, 100);
    // crossings - 1 whole periods span last - first samples; multiplying by the rate gives hertz,
    // which must lie within 0.5% of 1020484 / 1020.
    const double hz = (crossings - 1) * rate / (last - first);
    const double want = 1020484.0 / 1020;
    EXPECT_NEAR(hz, want, want * 0.005);
}

}  // namespace
