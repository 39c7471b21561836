// A flat 64K memory behind the plug-in bus, with a log of every access and
// a scriptable hostloop: the machine a processor module sees in the tests.
#pragma once

#include "cpu_module.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <vector>

struct BusAccess {
    uint16_t address;
    uint8_t value;
    bool write;
    bool operator==(const BusAccess &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const BusAccess &access) {
    char text[32];
    std::snprintf(text, sizeof text, "%c $%04X=$%02X", access.write ? 'W' : 'R', access.address,
                  access.value);
    return out << text;
}

inline BusAccess R(uint16_t address, uint8_t value) { return {address, value, false}; }
inline BusAccess W(uint16_t address, uint8_t value) { return {address, value, true}; }

// One bus for the whole test program: the module calls plain functions.
struct FlatBus {
    static inline uint8_t memory[0x10000];
    static inline bool logging = false;
    static inline std::vector<BusAccess> log;
    // Called by the module between instructions; returns the hostloop result.
    static inline std::function<int()> on_hostloop;
    // Watch every read and write, as a device behind the bus would.
    static inline std::function<void(int)> on_read;
    static inline std::function<void(int)> on_write;
    // A read result's upper bits, which the module must ignore.
    static inline int read_noise = 0;

    static int memread(int address) {
        const uint8_t value = memory[address & 0xFFFF];
        if (on_read) on_read(address);
        if (logging) log.push_back({uint16_t(address), value, false});
        return value | read_noise;
    }
    static void memwrite(int address, int value) {
        memory[address & 0xFFFF] = uint8_t(value);
        if (on_write) on_write(address);
        if (logging) log.push_back({uint16_t(address), uint8_t(value), true});
    }
    static int hostloop() { return on_hostloop ? on_hostloop() : HOSTLOOP_STOP; }

    static void clear() {
        std::fill(std::begin(memory), std::end(memory), 0);
        logging = false;
        log.clear();
        on_hostloop = nullptr;
        on_read = nullptr;
        on_write = nullptr;
        read_noise = 0;
    }
    static void load(uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t byte : bytes) memory[address++] = byte;
    }
};
