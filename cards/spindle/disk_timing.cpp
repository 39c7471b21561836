// Bit images on machine time. With the host's cycle count the disk of the
// selected drive turns while the motor runs: one bit cell every bit timing
// of the image (125-ns units, read as eighths of a cycle: the standard 4 us
// cell is 4 cycles, and the drive's speed tolerance takes up the 2 % the
// 1.02 MHz clock differs by). Each cell shifts its bit towards the data
// latch, so a read of the latch gives what it holds at that cycle, however
// long the program left the disk alone. Without the cycle count, or for the
// other kinds of image, the latch hands out a nibble per read.
#include "disk_state.h"

namespace spindle {

namespace {

// Cells a complete nibble stays in the latch: the one it completed in and
// the next. A read loop polls every seven cycles, so it never misses one,
// and code that reads again ten cycles on sees the next nibble coming in.
constexpr uint8_t kHoldCells = 1;
// A program that leaves the motor running while it does something else
// lets many turns pass; only the last turn and a little are worked through.
constexpr uint32_t kCellsWorkedBeyondATurn = 64;

uint32_t bit_timing(const DiskDrive &drive) { return drive.image->layout.bit_timing; }

void pass_cell(DiskDrive &drive) {
    drive.shifter = static_cast<uint8_t>((drive.shifter << 1) | (take_track_bit(drive) ? 1 : 0));
    bool holding = drive.hold > 0;
    if (holding) --drive.hold;
    if (drive.shifter & 0x80) {
        drive.latch = drive.shifter;
        drive.shifter = 0;
        drive.hold = kHoldCells;
    } else if (!holding) {
        drive.latch = drive.shifter;
    }
}

void turn_to_now(DiskDrive &drive) {
    uint64_t now = g_spindle.clock;
    if (drive.next_bit_at > now) return;
    uint64_t timing = bit_timing(drive);
    if (timing == 0) return;
    uint64_t cells = (now - drive.next_bit_at) / timing + 1;
    uint64_t worked = (drive.track_length != 0 ? drive.track_length : 0) + kCellsWorkedBeyondATurn;
    if (cells > worked) {
        uint64_t skipped = cells - worked;
        if (drive.track_length != 0)
            drive.position = static_cast<uint32_t>((drive.position + skipped) % drive.track_length);
        drive.next_bit_at += skipped * timing;
        cells = worked;
    }
    for (uint64_t i = 0; i < cells; ++i) pass_cell(drive);
    drive.next_bit_at += cells * timing;
}

bool should_turn(int index) {
    const DiskController &controller = g_spindle.controller;
    const DiskDrive &drive = controller.drives[index];
    return controller.motor_on && controller.selected_drive == index && follows_machine_time(drive);
}

}  // namespace

bool follows_machine_time(const DiskDrive &drive) {
    return g_spindle.services && g_spindle.services->cycles && drive.image &&
           drive.image->layout.kind == ImageKind::Bits;
}

void follow_machine_time() {
    if (!g_spindle.services || !g_spindle.services->cycles) return;
    uint32_t cycles = g_spindle.services->cycles();
    g_spindle.clock +=
        static_cast<uint64_t>(static_cast<uint32_t>(cycles - g_spindle.last_cycles)) * 8;
    g_spindle.last_cycles = cycles;
    for (DiskDrive &drive : g_spindle.controller.drives)
        if (drive.turning) turn_to_now(drive);
}

void settle_turning() {
    for (int d = 0; d < kDriveCount; ++d) {
        DiskDrive &drive = g_spindle.controller.drives[d];
        bool turn = should_turn(d);
        if (turn && !drive.turning) drive.next_bit_at = g_spindle.clock + bit_timing(drive);
        drive.turning = turn;
    }
}

void bits_written(DiskDrive &drive, int bits) {
    if (drive.turning) drive.next_bit_at += static_cast<uint64_t>(bits) * bit_timing(drive);
}

}  // namespace spindle
