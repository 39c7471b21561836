// What one SDL console costs the host: a full redraw of a text screen and of
// a hi-res screen (what every $C050-$C05F access does) when nothing changed
// and when every cell changed, one display-memory write, and one ttyloop
// call with no events waiting (262 of them a frame).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_exports.h"
#include "tessary/plugin.h"

namespace {

// The console's exports, found under its own prefix; the bench ends with a
// line when the module cannot be loaded or lacks one.
ConsoleExports load() {
    void *handle = dlopen(CONSOLE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(1);
    }
    return bind_console_exports([handle](const std::string &name) {
        void *p = dlsym(handle, name.c_str());
        if (!p) {
            std::fprintf(stderr, "no %s\n", name.c_str());
            std::exit(1);
        }
        return p;
    });
}

// A started console over a memory image full of varied text and hi-res bytes.
struct Machine {
    ConsoleExports console = load();
    std::vector<uint8_t> memory = std::vector<uint8_t>(TESSARY_MEMORY_SIZE);
    MachineState state{};
    Machine() {
        for (size_t i = 0; i < memory.size(); ++i)
            memory[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        state.memory = memory.data();
        console.ttyinit(&state);
    }
    ~Machine() { console.ttydeinit(); }
};

void BM_FullTextRedraw(benchmark::State &st) {
    Machine m;
    for (auto _ : st) m.console.ttyin(0x51);  // TEXT on: redraws all 1024 offsets
}
BENCHMARK(BM_FullTextRedraw);

// The worst case: two pages that differ in every byte, shown in turn, so
// every cell of every redraw is drawn anew.
void BM_FullTextRedrawAllChanged(benchmark::State &st) {
    Machine m;
    for (int i = 0; i < 0x400; ++i)
        m.memory[0x800 + i] = static_cast<uint8_t>(m.memory[0x400 + i] ^ 0x5A);
    m.console.ttyin(0x51);
    int page = 0;
    for (auto _ : st) {
        page ^= 1;
        m.console.ttyin(0x54 + page);
    }
}
BENCHMARK(BM_FullTextRedrawAllChanged);

void BM_FullHiresRedrawAllChanged(benchmark::State &st) {
    Machine m;
    for (int i = 0; i < 0x2000; ++i)
        m.memory[0x4000 + i] = static_cast<uint8_t>(m.memory[0x2000 + i] ^ 0x5A);
    m.console.ttyin(0x50);
    m.console.ttyin(0x57);
    int page = 0;
    for (auto _ : st) {
        page ^= 1;
        m.console.ttyin(0x54 + page);
    }
}
BENCHMARK(BM_FullHiresRedrawAllChanged);

void BM_FullHiresRedraw(benchmark::State &st) {
    Machine m;
    m.console.ttyin(0x50);
    for (auto _ : st) m.console.ttyin(0x57);  // HIRES on: 7680 hi-res bytes
}
BENCHMARK(BM_FullHiresRedraw);

void BM_TextByteWrite(benchmark::State &st) {
    Machine m;
    m.console.ttyin(0x51);
    int offset = 0;
    for (auto _ : st) {
        m.console.ttywrite(0x400 + offset, 0xC1);
        offset = (offset + 1) & 0x3FF;
    }
}
BENCHMARK(BM_TextByteWrite);

void BM_TtyloopNoEvents(benchmark::State &st) {
    Machine m;
    for (auto _ : st) benchmark::DoNotOptimize(m.console.ttyloop());
}
BENCHMARK(BM_TtyloopNoEvents);

}  // namespace

int main(int argc, char **argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
