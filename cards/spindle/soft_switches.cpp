// The card's sixteen I/O addresses. Reads and writes switch alike; a write
// also offers its value to the data latch.
#include "disk_state.h"

namespace spindle {

namespace {

constexpr int kMotorOff = 0x8, kMotorOn = 0x9;
constexpr int kDriveOne = 0xA, kDriveTwo = 0xB;
constexpr int kShiftLatch = 0xC;  // Q6L
constexpr int kLoadLatch = 0xD;   // Q6H
constexpr int kReadMode = 0xE;    // Q7L
constexpr int kWriteMode = 0xF;   // Q7H
constexpr int kWriteProtected = 0x80;

void write_nibble(uint8_t nibble) {
    g_spindle.controller.writing = true;
    collect_written_nibble(nibble);
}

int switch_action(int offset, int written) {
    DiskController &controller = g_spindle.controller;
    if (offset < kMotorOff) {
        DiskDrive &drive = selected_drive();
        uint32_t bit = 1u << (offset >> 1);
        if (offset & 1)
            drive.phases |= bit;
        else
            drive.phases &= ~bit;
        step_head(drive);
        return 0;
    }
    switch (offset) {
    case kMotorOff:
    case kMotorOn:
        // The host watches the motor of a card in slot 6 for its pacing; the
        // card follows it for the drive light and the turning of bit images.
        controller.motor_on = offset == kMotorOn;
        return 0;
    case kDriveOne:
    case kDriveTwo:
        finish_writing();
        controller.selected_drive = offset - kDriveOne;
        begin_writing();
        return 0;
    case kShiftLatch: controller.load_latch = false; return next_nibble(selected_drive());
    case kLoadLatch:
        controller.load_latch = true;
        if (written >= 0 && !controller.read_mode) write_nibble(static_cast<uint8_t>(written));
        return 0;
    case kReadMode: {
        if (!controller.read_mode) finish_writing();
        controller.read_mode = 1;
        controller.writing = false;
        // With Q6H set, Q7L shows the write-protect sensor in bit 7.
        const DiskDrive &drive = selected_drive();
        return controller.load_latch && drive.image && drive.write_protected ? kWriteProtected : 0;
    }
    case kWriteMode:
    default:
        if (controller.read_mode) begin_writing();
        controller.read_mode = 0;
        if (written >= 0 && controller.load_latch) write_nibble(static_cast<uint8_t>(written));
        return 0;
    }
}

}  // namespace

int access_soft_switch(int offset, int written) {
    follow_machine_time();
    int result = switch_action(offset, written);
    settle_turning();
    return result;
}

}  // namespace spindle
