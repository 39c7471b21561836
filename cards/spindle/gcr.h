// Group-code recording as DOS 3.3 disks use it: 4-and-4 for address fields,
// 6-and-2 for data fields, and the sector interleave.
#pragma once

#include <array>
#include <cstdint>

namespace spindle {

// Entry L: the sector number in the address field of image sector L.
inline constexpr uint8_t kSectorSkew[16] = {0x0, 0xD, 0xB, 0x9, 0x7, 0x5, 0x3, 0x1,
                                            0xE, 0xC, 0xA, 0x8, 0x6, 0x4, 0x2, 0xF};

// A byte can be a disk nibble holding six bits when its high bit is set,
// bits 6-0 hold two adjacent ones and at most one pair of adjacent zeros.
// There are exactly 64 such bytes; their order gives the 6-bit value.
constexpr std::array<uint8_t, 64> make_write_translate() {
    std::array<uint8_t, 64> table{};
    int next = 0;
    for (int low = 0; low < 0x80; ++low) {
        int zero_pairs = ~(low | (low >> 1)) & 0x3F;
        bool adjacent_ones = (low & (low >> 1)) != 0;
        if (adjacent_ones && (zero_pairs & (zero_pairs - 1)) == 0 && next < 64)
            table[next++] = static_cast<uint8_t>(0x80 | low);
    }
    return table;
}
inline constexpr std::array<uint8_t, 64> kWriteTranslate = make_write_translate();
static_assert(kWriteTranslate[0] == 0x96 && kWriteTranslate[31] == 0xD3 &&
              kWriteTranslate[63] == 0xFF);

// The 6-bit auxiliary value for three bytes' low bit pairs, i = a | b << 2 |
// c << 4; each pair goes in with its two bits swapped, shifted into bits 2-7.
constexpr uint8_t aux_pack(int i) {
    auto swap = [](int pair) { return ((pair & 1) << 1) | ((pair >> 1) & 1); };
    return static_cast<uint8_t>((swap(i & 3) << 2) | (swap((i >> 2) & 3) << 4) |
                                (swap((i >> 4) & 3) << 6));
}

inline void encode_4and4(uint8_t value, uint8_t *out) {
    out[0] = static_cast<uint8_t>((value >> 1) | 0xAA);
    out[1] = static_cast<uint8_t>(value | 0xAA);
}
inline uint8_t decode_4and4(uint8_t odd, uint8_t even) {
    return static_cast<uint8_t>(((odd << 1) | 1) & even);
}

// 256 data bytes into the 343 nibbles of a data field (checksum last).
void encode_6and2(const uint8_t *data, uint8_t *nibbles);
// The reverse; false when a nibble is no data nibble or the checksum fails.
bool decode_6and2(const uint8_t *nibbles, uint8_t *data);

}  // namespace spindle
