// One 6522 versatile interface adapter: its two ports, two timers and the
// interrupt flag and enable registers. Timers count processor cycles.
#pragma once

#include <cstdint>

namespace chorus {

// Interrupt flag bits (IFR, IER).
inline constexpr uint8_t kIrqCa2 = 0x01;
inline constexpr uint8_t kIrqCa1 = 0x02;
inline constexpr uint8_t kIrqShift = 0x04;
inline constexpr uint8_t kIrqCb2 = 0x08;
inline constexpr uint8_t kIrqCb1 = 0x10;
inline constexpr uint8_t kIrqT2 = 0x20;
inline constexpr uint8_t kIrqT1 = 0x40;
inline constexpr uint8_t kIrqAny = 0x80;

// Auxiliary control register bits the timers obey.
inline constexpr uint8_t kAcrT1FreeRun = 0x40;
inline constexpr uint8_t kAcrT2CountsPulses = 0x20;

// Register numbers (address AND $0F).
enum ViaRegister : int {
    kOrb = 0,
    kOra = 1,
    kDdrb = 2,
    kDdra = 3,
    kT1CounterLow = 4,
    kT1CounterHigh = 5,
    kT1LatchLow = 6,
    kT1LatchHigh = 7,
    kT2CounterLow = 8,
    kT2CounterHigh = 9,
    kShift = 10,
    kAcr = 11,
    kPcr = 12,
    kIfr = 13,
    kIer = 14,
    kOraNoHandshake = 15,
};

struct Via {
    uint8_t orb, ora, ddrb, ddra;
    uint8_t shift, acr, pcr;
    uint8_t ifr;  // bits 0-6; bit 7 is worked out when read
    uint8_t ier;  // bits 0-6
    uint16_t t1_latch;
    // N, N-1, ... 0, then -1 for the one cycle in which it reads $FFFF and
    // reloads from the latch: so a free-running period is latch + 2 cycles.
    int32_t t1_counter;
    bool t1_armed;  // the next underflow sets the flag (always so when free-running)
    uint8_t t2_latch_low;
    uint16_t t2_counter;
    bool t2_armed;
};

// Power-on: everything clear, the timers' counters and latches at $FFFF.
void via_power_on(Via &via);
// The RES pin: registers clear, the timers' counters and latches untouched.
void via_reset(Via &via);
// Lets `cycles` processor cycles pass.
void via_advance(Via &via, uint32_t cycles);
// A read of register `reg` (0-15). `port_a_in` and `port_b_in` are what the
// outside drives on the pins that are inputs.
uint8_t via_read(Via &via, int reg, uint8_t port_a_in, uint8_t port_b_in);
void via_write(Via &via, int reg, uint8_t value);
// The IRQ output: any flag that is also enabled.
bool via_irq(const Via &via);
// The levels on the pins: outputs as written, inputs as the outside drives them.
uint8_t via_port_a_pins(const Via &via, uint8_t port_a_in);
uint8_t via_port_b_pins(const Via &via, uint8_t port_b_in);

}  // namespace chorus
