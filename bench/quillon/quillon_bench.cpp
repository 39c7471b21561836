// What the terminal console costs the host: a ttyloop call with nothing to
// do (262 of them a frame), and a full text redraw sent to the terminal.
// The console runs on a pseudo-terminal; a thread reads and drops what it
// draws, as a fast terminal would.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "tessary/plugin.h"

namespace {

struct Console {
    tty_init_fn init;
    tty_deinit_fn deinit;
    tty_loop_fn loop;
    tty_in_fn in;
    tty_write_fn write;
    uint8_t *key;
};

Console load_console() {
    void *library = dlopen(QUILLON_MODULE, RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(1);
    }
    return {reinterpret_cast<tty_init_fn>(dlsym(library, "ttywin_ttyinit")),
            reinterpret_cast<tty_deinit_fn>(dlsym(library, "ttywin_ttydeinit")),
            reinterpret_cast<tty_loop_fn>(dlsym(library, "ttywin_ttyloop")),
            reinterpret_cast<tty_in_fn>(dlsym(library, "ttywin_ttyin")),
            reinterpret_cast<tty_write_fn>(dlsym(library, "ttywin_ttywrite")),
            static_cast<uint8_t *>(dlsym(library, "ttywin_ttykey"))};
}

// The console on a fresh 80x25 pseudo-terminal for the length of one
// benchmark; standard input and output are the benchmark's again afterwards.
class ConsoleOnPty {
public:
    explicit ConsoleOnPty(std::vector<uint8_t> &memory) : console_(load_console()) {
        struct winsize size = {25, 80, 0, 0};
        openpty(&master_, &slave_, nullptr, nullptr, &size);
        drain_ = std::thread([this] {
            char sink[65536];
            while (read(master_, sink, sizeof sink) > 0) {
            }
        });
        std::fflush(stdout);
        saved_in_ = dup(0);
        saved_out_ = dup(1);
        dup2(slave_, 0);
        dup2(slave_, 1);
        setenv("TERM", "xterm-256color", 1);
        machine_.memory = memory.data();
        console_.init(&machine_);
    }
    ~ConsoleOnPty() {
        console_.deinit();
        dup2(saved_in_, 0);
        dup2(saved_out_, 1);
        close(saved_in_);
        close(saved_out_);
        close(slave_);  // the reader sees the end of the terminal and stops
        drain_.join();
        close(master_);
    }
    const Console &console() const { return console_; }
    // Types on the terminal's keyboard.
    void type(const char *text) { (void)!::write(master_, text, std::strlen(text)); }

private:
    Console console_;
    MachineState machine_{};
    int master_ = -1, slave_ = -1, saved_in_ = -1, saved_out_ = -1;
    std::thread drain_;
};

void BM_TtyloopWithNothingToDo(benchmark::State &state) {
    std::vector<uint8_t> memory(TESSARY_MEMORY_SIZE);
    ConsoleOnPty pty(memory);
    const Console &c = pty.console();
    c.loop();  // the first flush sends the whole blank screen
    for (auto _ : state) benchmark::DoNotOptimize(c.loop());
}
BENCHMARK(BM_TtyloopWithNothingToDo);

// The machine waits for a key: one frame of ttyloop calls with nothing to
// draw, one look at the input among them. "core_percent" is the share of
// one core this takes at 60 frames a second (ClockRate=Normal); Double
// runs 120.
void BM_IdleFrame(benchmark::State &state) {
    std::vector<uint8_t> memory(TESSARY_MEMORY_SIZE);
    ConsoleOnPty pty(memory);
    const Console &c = pty.console();
    for (int i = 0; i < 262; ++i) c.loop();  // the first flush sends the whole blank screen
    struct timespec start, end;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (auto _ : state)
        for (int i = 0; i < 262; ++i) benchmark::DoNotOptimize(c.loop());
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    const double seconds =
        static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9;
    state.counters["core_percent"] =
        seconds / static_cast<double>(state.iterations()) * 60.0 * 100.0;
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

// The console brings the terminal up to date once a frame, every 262
// ttyloop calls; each benchmark iteration below is one such period.
constexpr int kShowPeriod = 262;

void run_period(const Console &c) {
    for (int i = 0; i < kShowPeriod; ++i) benchmark::DoNotOptimize(c.loop());
}

// Text page 1 all "A", page 2 all "B": every page flip redraws the 960 text
// cells, and the console sends all of them to the terminal.
void BM_FullTextRedrawSent(benchmark::State &state) {
    std::vector<uint8_t> memory(TESSARY_MEMORY_SIZE);
    for (int i = 0; i < 0x400; ++i) {
        memory[0x400 + i] = 0xC1;
        memory[0x800 + i] = 0xC2;
    }
    ConsoleOnPty pty(memory);
    const Console &c = pty.console();
    c.in(0x51);
    run_period(c);
    int page = 0;
    for (auto _ : state) {
        page ^= 1;
        c.in(0x54 + page);
        run_period(c);
    }
}
BENCHMARK(BM_FullTextRedrawSent)->Unit(benchmark::kMicrosecond);

// A display switch access whose redraw changes nothing: at the next look at
// the terminal the 1024 offsets are drawn into the wanted screen and the
// flush finds no cell to send. One iteration is one frame.
void BM_FullTextRedrawUnchanged(benchmark::State &state) {
    std::vector<uint8_t> memory(TESSARY_MEMORY_SIZE);
    ConsoleOnPty pty(memory);
    const Console &c = pty.console();
    c.in(0x51);
    run_period(c);
    for (auto _ : state) {
        c.in(0x51);
        run_period(c);
    }
}
BENCHMARK(BM_FullTextRedrawUnchanged)->Unit(benchmark::kMicrosecond);

// A program printing: one text byte changes on every ttyloop call, for one
// frame.
void BM_PrintingAtEveryCall(benchmark::State &state) {
    std::vector<uint8_t> memory(TESSARY_MEMORY_SIZE);
    ConsoleOnPty pty(memory);
    const Console &c = pty.console();
    c.in(0x51);
    run_period(c);
    uint8_t value = 0xC1;
    for (auto _ : state) {
        for (int i = 0; i < kShowPeriod; ++i) {
            value = value == 0xDA ? 0xC1 : static_cast<uint8_t>(value + 1);
            memory[0x400 + i] = value;
            c.write(0x400 + i, value);
            benchmark::DoNotOptimize(c.loop());
        }
    }
}
BENCHMARK(BM_PrintingAtEveryCall)->Unit(benchmark::kMicrosecond);

// Key latency: ttyloop calls from a key typed on the terminal to the key in
// the latch. The host makes 262 calls a frame; "calls" is the mean count.
void BM_KeyLatency(benchmark::State &state) {
    std::vector<uint8_t> memory(TESSARY_MEMORY_SIZE);
    ConsoleOnPty pty(memory);
    const Console &c = pty.console();
    c.loop();
    long calls = 0;
    for (auto _ : state) {
        pty.type("a");
        while (!(*c.key & 0x80)) {
            c.loop();
            ++calls;
        }
        c.in(0x10);
    }
    state.counters["calls"] =
        benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KeyLatency)->Unit(benchmark::kMicrosecond);

// For scale: the one system call a look at the input costs, on an empty
// terminal. ttyloop makes it once a frame.
void BM_EmptyTerminalRead(benchmark::State &state) {
    int master, slave;
    openpty(&master, &slave, nullptr, nullptr, nullptr);
    struct termios modes;
    tcgetattr(slave, &modes);
    cfmakeraw(&modes);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &modes);
    char buffer[256];
    for (auto _ : state) benchmark::DoNotOptimize(read(slave, buffer, sizeof buffer));
    close(slave);
    close(master);
}
BENCHMARK(BM_EmptyTerminalRead);

}  // namespace

BENCHMARK_MAIN();
