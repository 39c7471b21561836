// The wiring between each VIA and its sound chip. The chip's bus control
// lines come from port B: BDIR and BC1 together pick one of four bus
// states (BC2 is tied high on the card), and RESET clears the chip while
// held low. Port lines programmed as inputs are undriven and read high.
#include "chorus_card.h"

namespace chorus {

namespace {

constexpr uint8_t kBc1 = 0x01;
constexpr uint8_t kBdir = 0x02;
constexpr uint8_t kResetHigh = 0x04;
constexpr uint8_t kUndrivenLines = 0xFF;

enum BusState : uint8_t {
    kInactive = 0,
    kRead = kBc1,
    kWrite = kBdir,
    kLatchAddress = kBdir | kBc1,
};

uint8_t control_lines(int index) {
    return via_port_b_pins(card.machine.via[index], kUndrivenLines);
}

}  // namespace

uint8_t chip_data_bus(int index) {
    uint8_t lines = control_lines(index);
    if (!(lines & kResetHigh) || (lines & (kBdir | kBc1)) != kRead) return kUndrivenLines;
    return chip_read(card.machine.chip[index]);
}

// Called after every change of either port: the bus states are levels, so
// data written to port A while the lines say "write" reaches the chip too.
void drive_chip(int index) {
    SoundChip &chip = card.machine.chip[index];
    uint8_t lines = control_lines(index);
    if (!(lines & kResetHigh)) {
        chip_reset(chip);
        return;
    }
    uint8_t data = via_port_a_pins(card.machine.via[index], kUndrivenLines);
    switch (lines & (kBdir | kBc1)) {
    case kLatchAddress: chip.address = data; break;
    case kWrite: chip_write(chip, data); break;
    default: break;  // a read is answered when port A is read; inactive does nothing
    }
}

}  // namespace chorus
