/*
 * Runs a loaded CPU module against a flat 64K array. The module calls back through static thunks
 * into the single machine recorded in `running`. Reads put the ROM image at the top of the address
 * space and route $C000-$C0FF to the keyboard latch, the speaker and the test ports. The host-loop
 * hook ends a run on the stop port, exhausted idle keyboard polls or the cycle budget.
 * reset_and_run or run_from must set `running` and initialise the module before run, which clears
 * `running` afterwards.
 */
#include "flat_machine.h"

#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace rom_test {

namespace {
// The thunks reach the machine only through this pointer, so only one machine can be running at a
// time.
FlatMachine *running = nullptr;

template <class F>
bool bind(void *library, const std::string &prefix, const char *name, F &out) {
    // Symbols are looked up as prefix, underscore and name, e.g. prefix "m" and "cpuinit" give
    // "m_cpuinit".
    out = reinterpret_cast<F>(dlsym(library, (prefix + "_" + name).c_str()));
    return out != nullptr;
}
}  // namespace

char screen_char(uint8_t byte) {
    uint8_t c = byte & 0x7F;
    // A byte below $80 keeps only six bits, so $01 becomes $01 and then $41 'A' below; a normal
    // byte $C1 keeps $41 'A'.
    if (byte < 0x80) c = byte & 0x3F;  // inverse and flashing: the 64 upper-case codes
    if (c < 0x20) c += 0x40;
    return static_cast<char>(c);
}

FlatMachine::FlatMachine(const std::string &cpu_module, const std::string &rom_file) {
    std::ifstream rom(rom_file, std::ios::binary);
    rom_.assign(std::istreambuf_iterator<char>(rom), {});
    if (rom_.size() != 12288 && rom_.size() != 16384) {
        error_ = rom_file + ": not a 12K or 16K ROM image";
        return;
    }
    iie_ = rom_.size() == 16384;
    library_ = dlopen(cpu_module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        error_ = dlerror();
        return;
    }
    // The module exports mod_pref as a pointer to a C string, which is dereferenced for the prefix
    // of every other symbol.
    auto pref = static_cast<const char **>(dlsym(library_, "mod_pref"));
    if (!pref) {
        error_ = cpu_module + ": no mod_pref";
        return;
    }
    const std::string p = *pref;
    bool ok = bind(library_, p, "cpuinit", fn_.init) && bind(library_, p, "cpureset", fn_.reset) &&
              bind(library_, p, "cpurun", fn_.run) && bind(library_, p, "cpugeta", fn_.geta) &&
              bind(library_, p, "cpugetx", fn_.getx) && bind(library_, p, "cpugety", fn_.gety) &&
              bind(library_, p, "cpugetpc", fn_.getpc) &&
              bind(library_, p, "cpusetpc", fn_.setpc) && bind(library_, p, "cpusets", fn_.sets) &&
              bind(library_, p, "cpusetrate", fn_.setrate) &&
              bind(library_, p, "cpugetcycles", fn_.getcycles);
    if (!ok) error_ = cpu_module + ": a CPU operation is missing";
}

FlatMachine::~FlatMachine() {
    if (library_) dlclose(library_);
}

void FlatMachine::poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) memory[address++] = b;
}

void FlatMachine::poke(uint16_t address, const std::vector<uint8_t> &bytes) {
    for (uint8_t b : bytes) memory[address++] = b;
}

int FlatMachine::read_thunk(int address) { return running->read(static_cast<uint16_t>(address)); }
void FlatMachine::write_thunk(int address, int value) {
    running->write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}
int FlatMachine::hostloop_thunk() { return running->step(); }

int FlatMachine::read(uint16_t address) {
    // The image's last byte is aligned with $FFFF: for 12K, $D000 reads index 0; for 16K, $D000
    // reads index $1000.
    if (address >= 0xD000) return rom_[rom_.size() - 0x10000 + address];
    // Only 16K images have a $C100-$CFFF part; on a 12K image these reads fall through to RAM.
    if (address >= 0xC100 && iie_) return rom_[address - 0xC000];
    if (address >= 0xC000 && address < 0xC100) {
        io_touched.insert(address);
        if (address == 0xC000) {
            // A new key is loaded only after the previous one has been cleared by the $C010
            // strobe, like the real single-key latch.
            if (!(latch_ & 0x80) && !keys.empty()) {
                latch_ = keys.front() | 0x80;
                keys.pop_front();
            }
            // Idle polls count down only while nothing is latched and nothing is queued; step
            // stops the run when the count reaches zero.
            if (!(latch_ & 0x80) && keys.empty() && idle_polls_left_ > 0) --idle_polls_left_;
            return latch_;
        }
        if (address == 0xC010) latch_ &= 0x7F;
        if (address == 0xC030) ++speaker_clicks;
        return 0;
    }
    return memory[address];
}

void FlatMachine::write(uint16_t address, uint8_t value) {
    if (address >= 0xC000 && address < 0xC100) {
        io_touched.insert(address);
        io_written.insert(address);
    }
    // Other stores at $C000 and above are dropped, so the ROM and I/O space never change in
    // memory.
    if (address == kCapturePort)
        captured.push_back(value);
    else if (address == kStopPort)
        stop_ = true;
    else if (address == 0xC010)
        latch_ &= 0x7F;
    else if (address == 0xC030)
        ++speaker_clicks;
    else if (address < 0xC000)
        memory[address] = value;
}

int FlatMachine::step() {
    const auto cycles = static_cast<int64_t>(fn_.getcycles());
    const auto pc = static_cast<uint16_t>(fn_.getpc());
    for (auto &w : watched_pc_)
        if (w.pc == pc && w.cycles < 0) w.cycles = cycles;
    if (stop_ || idle_polls_left_ == 0) return HOSTLOOP_STOP;
    if (static_cast<uint64_t>(cycles) >= cycle_limit_) return HOSTLOOP_STOP;
    return HOSTLOOP_CONTINUE;
}

bool FlatMachine::run(uint64_t cycle_limit, unsigned idle_polls) {
    stop_ = false;
    idle_polls_left_ = idle_polls;
    // The limit is made absolute because the module's cycle count carries over from earlier runs.
    cycle_limit_ = fn_.getcycles() + cycle_limit;
    fn_.run();
    running = nullptr;
    return stop_ || idle_polls_left_ == 0;
}

bool FlatMachine::reset_and_run(uint64_t cycle_limit, unsigned idle_polls) {
    running = this;
    // Each run re-registers the thunks so that the callbacks point at this machine.
    fn_.init(&write_thunk, &read_thunk, &hostloop_thunk);
    fn_.setrate(1);
    fn_.reset();
    return run(cycle_limit, idle_polls);
}

bool FlatMachine::run_from(uint16_t pc, uint64_t cycle_limit, unsigned idle_polls) {
    running = this;
    fn_.init(&write_thunk, &read_thunk, &hostloop_thunk);
    fn_.setrate(1);
    fn_.reset();
    fn_.setpc(pc);
    // The stack pointer is set after the reset so that the stack starts empty at $01FF.
    fn_.sets(0xFF);
    return run(cycle_limit, idle_polls);
}

int64_t FlatMachine::cycles_at(uint16_t pc) const {
    for (const auto &w : watched_pc_)
        if (w.pc == pc) return w.cycles;
    return -1;
}

std::string FlatMachine::screen_row(int row) const {
    // Text page 1 interleaves its rows: row 9 starts at $400 + $80·1 + 40·1 = $4A8.
    const uint16_t base = 0x400 + 0x80 * (row % 8) + 40 * (row / 8);
    std::string text;
    for (int c = 0; c < 40; ++c) text += screen_char(memory[base + c]);
    return text;
}

std::string FlatMachine::screen_text() const {
    std::string text;
    for (int r = 0; r < 24; ++r) text += screen_row(r) + "\n";
    return text;
}

}  // namespace rom_test
