// Tracks of nibble and bit images as the head meets them. A nibble track
// hands out its bytes as they stand. A bit track goes through the data
// latch bit by bit: a one shifts in as a flux transition, leading zeros of
// an empty latch vanish, and a byte is complete once bit 7 is set; so
// 10-bit sync bytes bring the reader into step as on a real disk.
#include "disk_state.h"

namespace spindle {

namespace {

// The read amplifier turns up its gain where no transition comes: after
// more than two empty cells it reads random pulses, about three in ten.
constexpr int kQuietCells = 2;

int shift_into_latch(uint8_t &latch, bool bit) {
    latch = static_cast<uint8_t>((latch << 1) | (bit ? 1 : 0));
    if (!(latch & 0x80)) return -1;
    int nibble = latch;
    latch = 0;
    return nibble;
}

int next_bit_nibble(DiskDrive &drive) {
    for (;;) {
        int nibble = shift_into_latch(drive.latch, take_track_bit(drive));
        if (nibble >= 0) return nibble;
    }
}

void put_bit(DiskDrive &drive, bool bit) {
    uint32_t at = drive.position;
    uint8_t mask = static_cast<uint8_t>(0x80 >> (at & 7));
    if (bit)
        drive.track_bytes[at >> 3] |= mask;
    else
        drive.track_bytes[at >> 3] &= static_cast<uint8_t>(~mask);
    drive.position = at + 1 == drive.track_length ? 0 : at + 1;
}

}  // namespace

bool random_pulse() {
    // xorshift32: cheap, and the same run of noise every time the card starts.
    uint32_t x = g_spindle.noise;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    g_spindle.noise = x;
    return x % 10 < 3;
}

bool take_track_bit(DiskDrive &drive) {
    if (!drive.track_bytes) return random_pulse();
    uint32_t at = drive.position;
    bool bit = (drive.track_bytes[at >> 3] >> (7 - (at & 7))) & 1;
    drive.position = at + 1 == drive.track_length ? 0 : at + 1;
    drive.zero_run =
        bit ? 0 : static_cast<uint8_t>(drive.zero_run < 255 ? drive.zero_run + 1 : 255);
    if (!bit && drive.zero_run > kQuietCells) bit = random_pulse();
    return bit;
}

int noise_nibble() {
    uint8_t latch = 0;
    for (;;) {
        int nibble = shift_into_latch(latch, random_pulse());
        if (nibble >= 0) return nibble;
    }
}

int next_track_nibble(DiskDrive &drive) {
    // On machine time the latch holds what the bits passed so far made of it.
    if (follows_machine_time(drive)) return drive.latch;
    if (!drive.track_bytes) return noise_nibble();
    if (drive.image->layout.kind == ImageKind::Bits) return next_bit_nibble(drive);
    int nibble = drive.track_bytes[drive.position];
    drive.position = drive.position + 1 == drive.track_length ? 0 : drive.position + 1;
    return nibble;
}

// The nibble replaces what lies under the head, from the head's place on.
// A sync byte takes two more cells, as the 40-cycle write loops give it.
void write_track_nibble(DiskDrive &drive, uint8_t nibble, bool self_sync) {
    if (!drive.image || drive.write_protected || !drive.track_bytes) return;
    uint32_t bytes;
    if (drive.image->layout.kind == ImageKind::Nibbles) {
        drive.track_bytes[drive.position] = nibble;
        drive.position = drive.position + 1 == drive.track_length ? 0 : drive.position + 1;
        bytes = drive.track_length;
    } else {
        for (int b = 7; b >= 0; --b) put_bit(drive, (nibble >> b) & 1);
        if (self_sync) {
            put_bit(drive, false);
            put_bit(drive, false);
        }
        bits_written(drive, self_sync ? 10 : 8);
        bytes = (drive.track_length + 7) / 8;
    }
    mark_image_dirty(*drive.image, drive.track_offset, drive.track_offset + bytes);
}

}  // namespace spindle
