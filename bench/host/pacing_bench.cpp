// How well the machine keeps time, and what keeping it costs the host.
//
// 1. Steps per second over 10 s of machine time, at ClockRate Double and
//    Normal, on an idle host and with two processes of this bench spinning
//    on the processors. The machine is the host's own step and bus with the
//    real 65C02 module running our IIe ROM (it waits for a key at the
//    monitor prompt) and a console that only counts the steps.
// 2. The processor time build/tessary uses per second while our ROM waits
//    for a key: with the terminal console on a pseudo-terminal, and with the
//    colour SDL console on SDL's dummy video driver.
//
// Run: build/bench/host/pacing_bench. It takes about 90 s.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/binding.h"
#include "host/bus.h"
#include "host/gameport.h"
#include "host/host_state.h"
#include "host/step.h"

namespace {

constexpr double kMachineSeconds = 10;

double seconds_now() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double own_processor_seconds() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// ---- 1. The step rate ----

struct CountingConsole {
    long steps;
    long stop_after;
};
CountingConsole counting;

int count_step() { return ++counting.steps >= counting.stop_after ? TTY_QUIT : TTY_NOTHING; }
int no_key(int) { return 0; }
int ignore_out(int, int) { return 0; }
int ignore_iie() { return 0; }
unsigned no_joysticks() { return 0; }
int unplugged(unsigned, JoystickPosition *) { return kJoystickUnplugged; }
const JoystickDriver kNoJoystick = {no_joysticks, unplugged};

bool load_rom() {
    std::ifstream in(TESSARY_IIE_ROM, std::ios::binary);
    in.read(reinterpret_cast<char *>(host.rom), TESSARY_ROM_SIZE);
    return in.gcount() == TESSARY_ROM_SIZE;
}

struct RateResult {
    double steps_per_second;
    double processor_share;  // of one core, per second of machine time
};

RateResult measure_rate(std::uint32_t steps_per_second) {
    host_clear();
    for (SlotEntry &slot : host.slots) slot.handle = nullptr;
    if (bind_cpu(CPU_MODULE) != BindResult::Bound || !load_rom()) std::exit(1);
    host.machine.iie = 1;
    host.machine.memory = host.memory;
    host.console.ttyloop = count_step;
    host.console.ttyin = no_key;
    host.console.ttyout = ignore_out;
    host.console.ttywrite = ignore_out;
    host.console.ttyiie = ignore_iie;
    joyinit(&kNoJoystick);
    bus_prepare();
    step_prepare();
    host.cpu.cpuinit(host.bus.write, host.bus.read, hostloop);
    host.cpu.cpureset();
    host.cpu.cpusetrate(kCyclesPerStep);
    step_start(&kPlatformClock);
    step_set_rate(steps_per_second);
    hostreset();
    counting = {0, static_cast<long>(kMachineSeconds * steps_per_second)};
    double started = seconds_now();
    double processor = own_processor_seconds();
    host.cpu.cpurun();
    double wall = seconds_now() - started;
    processor = own_processor_seconds() - processor;
    unload_cpu();
    return {static_cast<double>(counting.steps) / wall, processor / kMachineSeconds};
}

// Processes that spin until killed, one per processor of this machine.
struct Spinners {
    pid_t pids[2] = {-1, -1};
    void start() {
        for (pid_t &pid : pids) {
            pid = fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                for (;;) spin = spin + 1;
            }
        }
    }
    void stop() {
        for (pid_t &pid : pids) {
            if (pid <= 0) continue;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
};

void report_rates() {
    std::printf("Steps per second over %.0f s of machine time\n", kMachineSeconds);
    std::printf("  %-7s %-14s %8s %12s %9s %14s\n", "rate", "host", "target", "measured", "error",
                "cpu/machine s");
    struct Rate {
        const char *name;
        std::uint32_t steps;
    };
    for (Rate rate : {Rate{"Double", kStepsPerSecond}, Rate{"Normal", kRealStepsPerSecond}}) {
        for (bool loaded : {false, true}) {
            Spinners spinners;
            if (loaded) spinners.start();
            RateResult result = measure_rate(rate.steps);
            spinners.stop();
            double error = (result.steps_per_second / rate.steps - 1) * 100;
            std::printf("  %-7s %-14s %8u %12.1f %+8.3f%% %13.1f%%\n", rate.name,
                        loaded ? "2 spinners" : "idle", rate.steps, result.steps_per_second, error,
                        result.processor_share * 100);
            std::fflush(stdout);
        }
    }
}

// ---- 2. The host's processor time while the machine waits ----

// A folder with a tessary.ini for `console` and our IIe ROM, no cards.
std::string make_run_folder(const char *console, const char *clock_rate) {
    char pattern[] = "/tmp/tessary-pacing-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::exit(1);
    std::ofstream ini(std::string(pattern) + "/tessary.ini");
    ini << "[System]\nConsole=" << console << "\nCPU=" << CPU_MODULE << "\nBIOS=" << TESSARY_IIE_ROM
        << "\nClockRate=" << clock_rate << "\n";
    return pattern;
}

// User plus system time of process `pid` so far, in seconds.
double processor_seconds_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which ends at the last ')': utime and
    // stime are the 12th and 13th of them.
    std::size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    const char *p = text.c_str() + end + 2;
    unsigned long long utime = 0, stime = 0;
    for (int field = 1; field <= 13; ++field) {
        if (field == 12) utime = std::strtoull(p, nullptr, 10);
        if (field == 13) stime = std::strtoull(p, nullptr, 10);
        p = std::strchr(p, ' ');
        if (!p) return 0;
        ++p;
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Share of one core that `pid` used over `seconds`, from `settle` seconds on.
double processor_share(pid_t pid, double settle, double seconds) {
    usleep(static_cast<useconds_t>(settle * 1e6));
    double before = processor_seconds_of(pid);
    double started = seconds_now();
    usleep(static_cast<useconds_t>(seconds * 1e6));
    double used = processor_seconds_of(pid) - before;
    return used / (seconds_now() - started);
}

void end_process(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

double terminal_console_share(const char *clock_rate) {
    std::string folder = make_run_folder(QUILLON_MODULE, clock_rate);
    struct winsize size = {25, 80, 0, 0};
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        execl(TESSARY_PROGRAM, TESSARY_PROGRAM, static_cast<char *>(nullptr));
        _exit(127);
    }
    // A fast terminal: everything drawn is read at once.
    std::thread drain([master] {
        char sink[65536];
        while (read(master, sink, sizeof sink) > 0) {
        }
    });
    double share = processor_share(pid, 3, kMachineSeconds);
    end_process(pid);
    close(master);
    drain.join();
    std::filesystem::remove_all(folder);
    return share;
}

double sdl_console_share(const char *clock_rate) {
    std::string folder = make_run_folder(GLIMMER_MODULE, clock_rate);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        execl(TESSARY_PROGRAM, TESSARY_PROGRAM, static_cast<char *>(nullptr));
        _exit(127);
    }
    double share = processor_share(pid, 3, kMachineSeconds);
    end_process(pid);
    std::filesystem::remove_all(folder);
    return share;
}

void report_idle_cost() {
    std::printf("Processor time of build/tessary while our ROM waits for a key (%.0f s)\n",
                kMachineSeconds);
    for (const char *rate : {"Double", "Normal"}) {
        std::printf("  %-7s terminal console (pty): %5.1f%% of one core\n", rate,
                    terminal_console_share(rate) * 100);
        std::fflush(stdout);
        std::printf("  %-7s SDL console (dummy):    %5.1f%% of one core\n", rate,
                    sdl_console_share(rate) * 100);
        std::fflush(stdout);
    }
}

}  // namespace

int main() {
    report_rates();
    report_idle_cost();
    return 0;
}
