// Emulated cycles per second of the two processor modules on a flat 64K
// memory behind the plug-in bus (every access a call through a function
// pointer), side by side with sim65, cc65's 6502 simulator, which keeps its
// memory as a plain array. Workloads: a byte sieve compiled with cl65 for
// sim65, and Klaus Dormann's NMOS functional test image.
#include "cpu_module.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace {

uint8_t memory[0x10000];
CpuModule *running;

int flat_read(int address) { return memory[address]; }
void flat_write(int address, int value) { memory[address] = uint8_t(value); }

// A JMP to itself, or a branch to itself that will be taken: the end of a
// workload or a failure trap. The test images are full of branches to self
// that fall through when all is well.
bool is_trap(uint16_t pc, uint8_t p) {
    const uint8_t opcode = memory[pc];
    if (opcode == 0x4C) return (memory[uint16_t(pc + 1)] | memory[uint16_t(pc + 2)] << 8) == pc;
    if ((opcode & 0x1F) != 0x10 || memory[uint16_t(pc + 1)] != 0xFE) return false;
    static constexpr uint8_t flag_of_branch[4] = {0x80, 0x40, 0x01, 0x02};  // N, V, C, Z
    return bool(p & flag_of_branch[opcode >> 6]) == bool(opcode & 0x20);
}

// Once per 65 cycles, as in the machine.
int stop_at_trap() {
    return is_trap(uint16_t(running->cpugetpc()), uint8_t(running->cpugetp())) ? HOSTLOOP_STOP
                                                                               : HOSTLOOP_CONTINUE;
}

// Processor time, not wall time: the benchmark machines are shared, and
// sim65's time is taken from its own process the same way.
double cpu_seconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Workload {
    const char *name;
    std::vector<uint8_t> memory;
    uint16_t start, stop;
    std::string sim65_file;  // the same program in sim65's format, if sim65 can run it
};

// A sim65 program: "sim65", version 2, CPU, stack pointer location, load
// address, reset address, then the bytes. Its exit is a JMP to $FFF9,
// where sim65 ends the run; here a JMP $FFF9 waits there for the hostloop.
Workload sieve_workload() {
    const std::vector<uint8_t> file = read_file(SIEVE_PRG);
    Workload w{"sieve", std::vector<uint8_t>(0x10000), 0, 0xFFF9, SIEVE_PRG};
    if (file.size() < 12 || std::memcmp(file.data(), "sim65", 5) != 0) return w;
    const uint16_t load = uint16_t(file[8] | file[9] << 8);
    w.start = uint16_t(file[10] | file[11] << 8);
    std::copy(file.begin() + 12, file.end(), w.memory.begin() + load);
    w.memory[0xFFF9] = 0x4C;
    w.memory[0xFFFA] = 0xF9;
    w.memory[0xFFFB] = 0xFF;
    return w;
}

// The NMOS image. sim65 2.18 cannot run it: it takes ROL $nnnn,X ($3E) for
// a two-byte instruction and stops at $2940 on an "illegal opcode", so the
// image has no sim65 row and is compared with sim65's rate on the sieve.
Workload nmos_image_workload() { return {"nmos_image", read_file(NMOS_IMAGE), 0x0400, 0x3469, ""}; }

std::map<std::string, double> best_rate;      // cycles per second by row name
std::map<std::string, uint64_t> cycle_count;  // cycles of one run by row name

void note(const std::string &row, uint64_t cycles, double seconds) {
    const double rate = double(cycles) / seconds;
    if (rate > best_rate[row]) best_rate[row] = rate;
    cycle_count[row] = cycles;
}

void run_module(benchmark::State &state, const char *path, const Workload &w) {
    CpuModule cpu(path);
    running = &cpu;
    const std::string row = std::string(cpu.name) + " " + w.name;
    if (w.memory.size() != 0x10000) {
        state.SkipWithError((std::string("could not read the ") + w.name + " workload").c_str());
        return;
    }
    uint64_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(w.memory.begin(), w.memory.end(), memory);
        cpu.cpuinit(flat_write, flat_read, stop_at_trap);
        cpu.cpusetpc(w.start);
        cpu.cpusetrate(65);
        state.ResumeTiming();
        const double begin = cpu_seconds();
        cpu.cpurun();
        const double took = cpu_seconds() - begin;
        state.SetIterationTime(took);
        const uint64_t cycles = cpu.cpugetcycles();
        note(row, cycles, took);
        total += cycles;
        if (cpu.cpugetpc() != w.stop) state.SkipWithError("the workload trapped");
    }
    state.counters["cycles/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

// sim65 runs as its own process and prints "<n> cycles" at the end (-c);
// its processor time is taken from the process like ours.
std::string run_sim65(const std::string &file, double &seconds) {
    const char *argv[] = {SIM65, "-c", file.c_str(), nullptr};
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    pid_t pid;
    const int spawned =
        posix_spawn(&pid, SIM65, &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(pipe_fds[0]);
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return output;
}

uint64_t sim65_cycles(const std::string &output) {
    const size_t at = output.find(" cycles");
    if (at == std::string::npos) return 0;
    size_t begin = output.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return std::strtoull(output.substr(begin, at - begin).c_str(), nullptr, 10);
}

void run_sim65_bench(benchmark::State &state, const Workload &w) {
    uint64_t total = 0;
    for (auto _ : state) {
        double took = 0;
        const std::string output = run_sim65(w.sim65_file, took);
        const uint64_t cycles = sim65_cycles(output);
        state.SetIterationTime(took);
        if (cycles == 0) {
            state.SkipWithError(("sim65: " + output).c_str());
            break;
        }
        note(std::string("sim65 ") + w.name, cycles, took);
        total += cycles;
    }
    state.counters["cycles/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char **argv) {
    static const Workload workloads[] = {sieve_workload(), nmos_image_workload()};
    for (const Workload &w : workloads) {
        for (const char *path : {CPU6502_PATH, CPU65C02_PATH}) {
            const std::string module_name = CpuModule(path).name;
            benchmark::RegisterBenchmark(
                (module_name + "/" + w.name).c_str(),
                [path, &w](benchmark::State &s) { run_module(s, path, w); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
        if (!w.sim65_file.empty())
            benchmark::RegisterBenchmark((std::string("sim65/") + w.name).c_str(),
                                         [&w](benchmark::State &s) { run_sim65_bench(s, w); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Every row against sim65 on the sieve, the one workload it runs.
    const double sim65 = best_rate["sim65 sieve"];
    std::printf("\n%-24s %14s %16s %16s\n", "workload", "cycles", "cycles/s", "vs sim65 sieve");
    for (const Workload &w : workloads)
        for (const auto &[row, rate] : best_rate)
            if (row.ends_with(std::string(" ") + w.name))
                std::printf("%-24s %14llu %16.0f %16.2f\n", row.c_str(),
                            (unsigned long long)cycle_count[row], rate,
                            sim65 > 0 ? rate / sim65 : 0.0);
    return 0;
}
