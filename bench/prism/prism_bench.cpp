// What prism costs the host, per second of machine time (60 frames of 262
// ttyloop calls): the demo menu standing idle, a hi-res animation, a tone on
// the speaker. And the sound's latency: how far the audio device runs behind
// the speaker when frames come at the real machine's pace.
//
// Run with SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy (set here if unset).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console_exports.h"
#include "consoles/audio/machine_sound.h"
#include "tessary/plugin.h"

namespace {

uint32_t cycle = 0;
uint32_t fake_cycles() { return cycle; }

TessaryHostServices make_services() {
    TessaryHostServices s{};
    s.version = TESSARY_INTERFACE_VERSION;
    s.size = sizeof s;
    s.iie = 1;
    s.cycles_per_second = 1020484;
    s.cycles = fake_cycles;
    return s;
}
TessaryHostServices services = make_services();

struct Prism : ConsoleExports {
    module_hostservices_fn hostservices;
};

// prism's exports; the bench ends with a line when the module cannot be
// loaded or lacks one.
Prism load() {
    void *handle = dlopen(PRISM_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(1);
    }
    auto find = [handle](const std::string &name) {
        void *p = dlsym(handle, name.c_str());
        if (!p) {
            std::fprintf(stderr, "no %s\n", name.c_str());
            std::exit(1);
        }
        return p;
    };
    Prism prism;
    static_cast<ConsoleExports &>(prism) = bind_console_exports(find);
    prism.hostservices =
        reinterpret_cast<module_hostservices_fn>(find(std::string(*prism.pref) + "_hostservices"));
    return prism;
}

struct Machine {
    Prism console = load();
    std::vector<uint8_t> memory = std::vector<uint8_t>(TESSARY_MEMORY_SIZE);
    MachineState state{};
    Machine() {
        for (int i = 0; i < 0x400; ++i)
            memory[0x400 + i] = uint8_t(0xA0 + (i % 60));  // a screen of text, as the menu
        state.iie = 1;
        state.memory = memory.data();
        console.ttyinit(&state);
        console.hostservices(&services);
    }
    ~Machine() { console.ttydeinit(); }
    void frame() {
        for (int i = 0; i < 262; ++i) {
            cycle += 65;
            console.ttyloop();
        }
    }
};

void per_machine_second(benchmark::State &st) {
    // One iteration is one frame: a machine second is 60 of them. Processor
    // time, not wall time: the window and the host share the machine.
    st.counters["cpu_per_machine_second"] = benchmark::Counter(
        double(st.iterations()) / 60, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IdleMenu(benchmark::State &st) {
    Machine m;
    m.console.ttyin(0x51);  // text
    for (auto _ : st) m.frame();
    per_machine_second(st);
}
BENCHMARK(BM_IdleMenu)->Unit(benchmark::kMicrosecond);

void BM_HiresAnimation(benchmark::State &st) {
    Machine m;
    m.console.ttyin(0x50);
    m.console.ttyin(0x57);
    int n = 0;
    for (auto _ : st) {
        // A moving figure: a few hundred bytes change every frame.
        for (int i = 0; i < 300; ++i) {
            const int offset = 0x2000 + (n * 7 + i * 13) % 0x2000;
            m.memory[offset] = uint8_t(n + i);
            m.console.ttywrite(offset, m.memory[offset]);
        }
        ++n;
        m.frame();
    }
    per_machine_second(st);
}
BENCHMARK(BM_HiresAnimation)->Unit(benchmark::kMicrosecond);

void BM_SpeakerTone(benchmark::State &st) {
    Machine m;
    for (auto _ : st) {
        for (int i = 0; i < 262; ++i) {
            cycle += 65;
            if (i % 8 == 0) m.console.ttyin(0x30);  // about 1 kHz
            m.console.ttyloop();
        }
    }
    per_machine_second(st);
}
BENCHMARK(BM_SpeakerTone)->Unit(benchmark::kMicrosecond);

// Frames at the real machine's pace for three seconds, the speaker sounding:
// the most and the least the device held (the latency is what it holds plus
// its own buffer of 512 frames), and how often it ran dry.
void BM_SoundLatency(benchmark::State &st) {
    for (auto _ : st) {
        audio::open_machine_sound(&services);
        int most = 0, least = 1 << 30;
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < 180; ++f) {
            for (int i = 0; i < 262; ++i) {
                cycle += 65;
                if (i % 8 == 0) audio::speaker_toggle();
            }
            audio::end_sound_frame();
            if (f > 30) {
                most = std::max(most, audio::queued_sound_ms());
                least = std::min(least, audio::queued_sound_ms());
            }
            std::this_thread::sleep_until(start + std::chrono::microseconds(16'667 * (f + 1)));
        }
        st.counters["queued_ms_most"] = most;
        st.counters["queued_ms_least"] = least;
        st.counters["latency_ms_most"] = most + 512 * 1000 / 48000;
        st.counters["underruns"] = audio::sound_underruns();
        audio::close_machine_sound();
    }
}
BENCHMARK(BM_SoundLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
