// A bare machine for driving our system ROM from small test programs: 64K of
// flat memory with the ROM image on top, a keyboard fed from a script, and a
// real CPU module loaded from build/modules. Two addresses in the I/O page
// serve the tests: a byte stored at $C0F0 is captured as output, and a store
// to $C0F1 stops the run.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "tessary/plugin.h"

namespace rom_test {

constexpr uint16_t kCapturePort = 0xC0F0;
constexpr uint16_t kStopPort = 0xC0F1;

class FlatMachine {
public:
    // Loads the CPU module (a path) and the ROM image (a path); 12K images sit
    // at $D000, 16K images at $C000 with $C100-$CFFF showing the internal ROM.
    FlatMachine(const std::string &cpu_module, const std::string &rom_file);
    ~FlatMachine();
    FlatMachine(const FlatMachine &) = delete;
    FlatMachine &operator=(const FlatMachine &) = delete;

    // Empty when the module and the ROM loaded; otherwise what went wrong.
    const std::string &error() const { return error_; }

    uint8_t memory[65536] = {};
    std::vector<uint8_t> captured;  // bytes stored at the capture port
    std::deque<uint8_t> keys;       // keys still to type (bit 7 is added)
    unsigned speaker_clicks = 0;
    std::set<uint16_t> io_touched;  // every $C000-$C0FF address read or written
    std::set<uint16_t> io_written;  // ... and those written

    // Puts bytes into RAM.
    void poke(uint16_t address, std::initializer_list<uint8_t> bytes);
    void poke(uint16_t address, const std::vector<uint8_t> &bytes);

    // Resets the processor through the reset vector and runs until the stop
    // port is written, the keyboard has been polled `idle_polls` times with no
    // key left to give, or `cycle_limit` cycles have passed. Returns true only
    // for the first two.
    bool reset_and_run(uint64_t cycle_limit = 20'000'000, unsigned idle_polls = 2000);
    // Starts at `pc` instead of the reset vector (S = $FF).
    bool run_from(uint16_t pc, uint64_t cycle_limit = 20'000'000, unsigned idle_polls = 2000);

    // Cycle count (cpugetcycles) at the first instruction boundary where the
    // program counter was `pc` during the last run; -1 if it never was.
    void watch_pc(uint16_t pc) { watched_pc_.push_back({pc, -1}); }
    int64_t cycles_at(uint16_t pc) const;

    // Row 0-23 of text page 1 as plain ASCII (inverse letters as letters).
    std::string screen_row(int row) const;
    std::string screen_text() const;  // all 24 rows, one per line

    uint8_t a() const { return static_cast<uint8_t>(fn_.geta()); }
    uint8_t x() const { return static_cast<uint8_t>(fn_.getx()); }
    uint8_t y() const { return static_cast<uint8_t>(fn_.gety()); }

private:
    static int read_thunk(int address);
    static void write_thunk(int address, int value);
    static int hostloop_thunk();
    int read(uint16_t address);
    void write(uint16_t address, uint8_t value);
    int step();
    bool run(uint64_t cycle_limit, unsigned idle_polls);

    struct Functions {
        cpu_init_fn init = nullptr;
        cpu_void_fn reset = nullptr, run = nullptr, geta = nullptr, getx = nullptr, gety = nullptr,
                    getpc = nullptr;
        cpu_set_fn setpc = nullptr, sets = nullptr, setrate = nullptr;
        cpu_cycles_fn getcycles = nullptr;
    } fn_;
    void *library_ = nullptr;
    std::string error_;
    std::vector<uint8_t> rom_;
    bool iie_ = false;
    uint8_t latch_ = 0;
    bool stop_ = false;
    unsigned idle_polls_left_ = 0;
    uint64_t cycle_limit_ = 0;
    struct Watch {
        uint16_t pc;
        int64_t cycles;
    };
    std::vector<Watch> watched_pc_;
};

// Screen text of a byte as the machine would show it.
char screen_char(uint8_t byte);

}  // namespace rom_test
