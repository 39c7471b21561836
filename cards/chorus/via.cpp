// The 6522's registers and timers.
#include "via.h"

namespace chorus {

namespace {

// Works through the cycles in jumps rather than one at a time. For example, with latch 10, counter
// 10 and 30 cycles: 11 cycles reach -1 and set the flag, leaving 19; 19 mod 12 is 7; the reload
// takes 1, leaving 6; and the counter ends at 4.
void advance_t1(Via &via, uint32_t cycles) {
    while (cycles > 0) {
        // The reload costs a cycle of its own, so the counter is at the latch value again only on
        // the cycle after -1.
        if (via.t1_counter < 0) {  // the reload cycle after an underflow
            via.t1_counter = via.t1_latch;
            --cycles;
            continue;
        }
        // A counter of N needs N+1 cycles to reach -1. For example, 3 goes 2, 1, 0, -1.
        uint32_t to_underflow = static_cast<uint32_t>(via.t1_counter) + 1;
        if (cycles < to_underflow) {
            via.t1_counter -= static_cast<int32_t>(cycles);
            return;
        }
        cycles -= to_underflow;
        via.t1_counter = -1;
        // In one-shot mode, only the first underflow after a T1 high write raises the flag. In
        // free-run mode, every underflow raises it.
        if (via.t1_armed || (via.acr & kAcrT1FreeRun)) via.ifr |= kIrqT1;
        via.t1_armed = false;
        // Every further whole period only sets the same flag again.
        cycles %= static_cast<uint32_t>(via.t1_latch) + 2;
    }
}

// T2 runs only as a one-shot here: after its underflow it goes on counting
// down from $FFFF without raising its flag again.
void advance_t2(Via &via, uint32_t cycles) {
    // The counter stays frozen in this mode.
    if (via.acr & kAcrT2CountsPulses) return;  // counts PB6 pulses, and nothing drives PB6
    // A counter of N wraps past 0 on cycle N+1, so the flag is set only when more than N cycles
    // pass.
    if (via.t2_armed && cycles > via.t2_counter) {
        via.ifr |= kIrqT2;
        via.t2_armed = false;
    }
    // Truncating to 16 bits makes the count wrap modulo 65536, whatever the cycle count.
    via.t2_counter = static_cast<uint16_t>(via.t2_counter - cycles);
}

}  // namespace

// Value-initialising zeroes every field before the timers are set to $FFFF.
void via_power_on(Via &via) {
    via = Via{};
    via.t1_latch = 0xFFFF;
    via.t1_counter = 0xFFFF;
    via.t2_latch_low = 0xFF;
    via.t2_counter = 0xFFFF;
}

// The latches and counters keep their values, so a running timer goes on counting after reset, but
// it is disarmed.
void via_reset(Via &via) {
    via.orb = via.ora = via.ddrb = via.ddra = 0;
    via.shift = via.acr = via.pcr = 0;
    via.ifr = via.ier = 0;
    via.t1_armed = via.t2_armed = false;
}

void via_advance(Via &via, uint32_t cycles) {
    advance_t1(via, cycles);
    advance_t2(via, cycles);
}

// A DDR bit of 1 takes the pin from the output register, and 0 takes it from outside. For example,
// DDRA $0F, ORA $AB and input $FF give $FB.
uint8_t via_port_a_pins(const Via &via, uint8_t port_a_in) {
    return static_cast<uint8_t>((via.ora & via.ddra) | (port_a_in & ~via.ddra));
}

uint8_t via_port_b_pins(const Via &via, uint8_t port_b_in) {
    return static_cast<uint8_t>((via.orb & via.ddrb) | (port_b_in & ~via.ddrb));
}

// Bit 7 of either register never counts.
bool via_irq(const Via &via) { return (via.ifr & via.ier & 0x7F) != 0; }

uint8_t via_read(Via &via, int reg, uint8_t port_a_in, uint8_t port_b_in) {
    // The reload cycle at -1 reads as $FFFF.
    uint16_t t1 = via.t1_counter < 0 ? 0xFFFF : static_cast<uint16_t>(via.t1_counter);
    switch (reg & 0x0F) {
    case kOrb: via.ifr &= ~(kIrqCb1 | kIrqCb2); return via_port_b_pins(via, port_b_in);
    case kOra: via.ifr &= ~(kIrqCa1 | kIrqCa2); return via_port_a_pins(via, port_a_in);
    case kOraNoHandshake: return via_port_a_pins(via, port_a_in);
    case kDdrb: return via.ddrb;
    case kDdra: return via.ddra;
    // Only the low-byte read acknowledges T1. Reading the high byte leaves the flag set.
    case kT1CounterLow: via.ifr &= ~kIrqT1; return static_cast<uint8_t>(t1);
    case kT1CounterHigh: return static_cast<uint8_t>(t1 >> 8);
    case kT1LatchLow: return static_cast<uint8_t>(via.t1_latch);
    case kT1LatchHigh: return static_cast<uint8_t>(via.t1_latch >> 8);
    case kT2CounterLow: via.ifr &= ~kIrqT2; return static_cast<uint8_t>(via.t2_counter);
    case kT2CounterHigh: return static_cast<uint8_t>(via.t2_counter >> 8);
    case kShift: via.ifr &= ~kIrqShift; return via.shift;
    case kAcr: return via.acr;
    case kPcr: return via.pcr;
    // The stored flags never hold bit 7; it is derived here from the enables.
    case kIfr: return static_cast<uint8_t>(via.ifr | (via_irq(via) ? kIrqAny : 0));
    default: return static_cast<uint8_t>(via.ier | 0x80);  // kIer: bit 7 always reads 1
    }
}

void via_write(Via &via, int reg, uint8_t value) {
    switch (reg & 0x0F) {
    case kOrb:
        via.orb = value;
        via.ifr &= ~(kIrqCb1 | kIrqCb2);
        break;
    case kOra:
        via.ora = value;
        via.ifr &= ~(kIrqCa1 | kIrqCa2);
        break;
    case kOraNoHandshake: via.ora = value; break;
    case kDdrb: via.ddrb = value; break;
    case kDdra: via.ddra = value; break;
    // A counter-low write only fills the latch; the counter changes on the high write.
    case kT1CounterLow:
    case kT1LatchLow: via.t1_latch = static_cast<uint16_t>((via.t1_latch & 0xFF00) | value); break;
    case kT1CounterHigh:  // loads the counter from the latches and starts the timer
        via.t1_latch = static_cast<uint16_t>((via.t1_latch & 0x00FF) | (value << 8));
        via.t1_counter = via.t1_latch;
        via.t1_armed = true;
        via.ifr &= ~kIrqT1;
        break;
    // Changes the next reload value without restarting the count.
    case kT1LatchHigh:
        via.t1_latch = static_cast<uint16_t>((via.t1_latch & 0x00FF) | (value << 8));
        via.ifr &= ~kIrqT1;
        break;
    // Held until the high byte is written, which loads both bytes into the counter at once.
    case kT2CounterLow: via.t2_latch_low = value; break;
    case kT2CounterHigh:
        via.t2_counter = static_cast<uint16_t>((value << 8) | via.t2_latch_low);
        via.t2_armed = true;
        via.ifr &= ~kIrqT2;
        break;
    case kShift:
        via.shift = value;
        via.ifr &= ~kIrqShift;
        break;
    case kAcr: via.acr = value; break;
    case kPcr: via.pcr = value; break;
    // Each 1 bit clears that flag. For example, writing $40 acknowledges T1.
    case kIfr: via.ifr &= static_cast<uint8_t>(~value & 0x7F); break;
    default:  // kIer: bit 7 says whether the 1 bits set or clear their enables
        // For example, $C0 enables T1 and $40 disables it.
        if (value & 0x80)
            via.ier |= value & 0x7F;
        else
            via.ier &= static_cast<uint8_t>(~value);
        break;
    }
}

}  // namespace chorus
