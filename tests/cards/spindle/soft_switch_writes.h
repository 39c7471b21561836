// Writing through the soft switches the way disk software does: find an
// address field, then write a data field (or whole tracks) behind it.
#pragma once

#include "card_fixture.h"
#include "disk_decoder.h"

namespace spindle_test {

inline std::array<uint8_t, 256> sector_data(int seed) {
    std::array<uint8_t, 256> data{};
    for (int i = 0; i < 256; ++i) data[i] = static_cast<uint8_t>(seed * 29 + i * 3 + (i >> 5));
    return data;
}

// Reads until the address field of `physical` has gone by, as a read of
// the address field before a write does. False if it never comes.
inline bool find_address_field(int physical) {
    sw(kQ7L);
    for (int budget = 387 * 20; budget > 0; --budget) {
        if (sw(kQ6L) != 0xD5) continue;
        if (sw(kQ6L) != 0xAA || sw(kQ6L) != 0x96) continue;
        uint8_t a[8];
        for (uint8_t &n : a) n = static_cast<uint8_t>(sw(kQ6L));
        if (odd_even(a[4], a[5]) == physical) {
            sw(kQ6L);  // $DE
            sw(kQ6L);  // $AA
            return true;
        }
    }
    return false;
}

// Senses write protect, then writes `nibbles` the way DOS does: the first
// byte through Q7H, the rest through Q6H, each followed by a Q6L access.
// Returns false when the disk is write-protected.
inline bool write_nibbles(const std::vector<uint8_t> &nibbles, bool back_to_read = true) {
    sw(kQ6H);
    if (sw(kQ7L) & 0x80) {
        sw(kQ6L);
        return false;
    }
    sw_write(kQ7H, 0xFF);
    sw(kQ6L);
    for (uint8_t n : nibbles) {
        sw_write(kQ6H, n);
        sw(kQ6L);
    }
    if (back_to_read) {
        sw(kQ7L);
        sw(kQ6L);
    }
    return true;
}

inline std::vector<uint8_t> data_field(const std::array<uint8_t, 256> &data) {
    std::vector<uint8_t> field{0xFF, 0xFF, 0xFF, 0xFF, 0xD5, 0xAA, 0xAD};
    std::vector<uint8_t> body = encode_data_field(data);
    field.insert(field.end(), body.begin(), body.end());
    field.insert(field.end(), {0xDE, 0xAA, 0xEB, 0xFF});
    return field;
}

inline std::vector<uint8_t> address_field(int track, int physical) {
    std::vector<uint8_t> field(16, 0xFF);
    field.insert(field.end(), {0xD5, 0xAA, 0x96});
    for (int v : {254, track, physical, 254 ^ track ^ physical}) {
        field.push_back(static_cast<uint8_t>((v >> 1) | 0xAA));
        field.push_back(static_cast<uint8_t>(v | 0xAA));
    }
    field.insert(field.end(), {0xDE, 0xAA, 0xEB});
    return field;
}

}  // namespace spindle_test
