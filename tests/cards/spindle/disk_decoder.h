// A reader of our own for the nibble stream: finds address and data fields
// and decodes them, to check what the card hands out.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace spindle_test {

// The 64 data nibbles of DOS 3.3 disks, in the order of their 6-bit values.
inline constexpr uint8_t kDataNibbles[64] = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

// Physical sector P holds DOS 3.3 sector kDosSectorOf[P] (image order).
inline constexpr int kDosSectorOf[16] = {0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};

inline int six_bits(uint8_t nibble) {
    for (int v = 0; v < 64; ++v)
        if (kDataNibbles[v] == nibble) return v;
    return -1;
}

struct DecodedSector {
    int volume, track, physical;
    std::array<uint8_t, 256> data;
};

// Decodes 343 data-field nibbles; nullopt on a bad nibble or checksum.
inline std::optional<std::array<uint8_t, 256>> decode_data_field(const uint8_t *n) {
    int chain = 0;
    int values[342];
    for (int k = 0; k < 342; ++k) {
        int v = six_bits(n[k]);
        if (v < 0) return std::nullopt;
        chain ^= v;
        values[k] = chain;
    }
    if (six_bits(n[342]) != chain) return std::nullopt;
    std::array<uint8_t, 256> data{};
    for (int i = 0; i < 256; ++i) {
        int aux = values[i % 86] >> (2 * (i / 86));
        data[i] = static_cast<uint8_t>((values[86 + i] << 2) | ((aux & 1) << 1) | ((aux >> 1) & 1));
    }
    return data;
}

// The reverse, for writing through the card: 256 bytes to 343 nibbles.
inline std::vector<uint8_t> encode_data_field(const std::array<uint8_t, 256> &data) {
    std::vector<int> values(342);
    for (int i = 0; i < 86; ++i) {
        int aux = 0;
        for (int part = 0; part < 3; ++part) {
            int at = i + 86 * part;
            int low = at < 256 ? data[at] & 3 : 0;
            aux |= (((low & 1) << 1) | (low >> 1)) << (2 * part);
        }
        values[i] = aux;
    }
    for (int i = 0; i < 256; ++i) values[86 + i] = data[i] >> 2;
    std::vector<uint8_t> nibbles;
    int previous = 0;
    for (int v : values) {
        nibbles.push_back(kDataNibbles[previous ^ v]);
        previous = v;
    }
    nibbles.push_back(kDataNibbles[previous]);
    return nibbles;
}

inline int odd_even(uint8_t odd, uint8_t even) { return ((odd << 1) | 1) & even; }

// Every complete sector (address field, then its data field) in `stream`,
// by physical sector number. Sectors with a broken field are left out.
inline std::map<int, DecodedSector> decode_stream(const std::vector<uint8_t> &s) {
    std::map<int, DecodedSector> sectors;
    for (size_t i = 0; i + 3 + 8 + 3 < s.size(); ++i) {
        if (s[i] != 0xD5 || s[i + 1] != 0xAA || s[i + 2] != 0x96) continue;
        const uint8_t *a = &s[i + 3];
        DecodedSector sector{odd_even(a[0], a[1]), odd_even(a[2], a[3]), odd_even(a[4], a[5]), {}};
        if ((sector.volume ^ sector.track ^ sector.physical) != odd_even(a[6], a[7])) continue;
        if (a[8] != 0xDE || a[9] != 0xAA) continue;
        // The data field follows within a short gap.
        for (size_t j = i + 14; j + 3 + 343 + 2 < s.size() && j < i + 14 + 32; ++j) {
            if (s[j] != 0xD5 || s[j + 1] != 0xAA || s[j + 2] != 0xAD) continue;
            auto data = decode_data_field(&s[j + 3]);
            if (data && s[j + 346] == 0xDE && s[j + 347] == 0xAA) {
                sector.data = *data;
                sectors[sector.physical] = sector;
            }
            break;
        }
    }
    return sectors;
}

}  // namespace spindle_test
