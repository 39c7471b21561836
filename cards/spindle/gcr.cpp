#include "gcr.h"

namespace spindle {

namespace {

constexpr int kAuxCount = 86;

// Nibble to 6-bit value, 0xFF for bytes that are no data nibble.
constexpr std::array<uint8_t, 256> make_read_translate() {
    std::array<uint8_t, 256> table{};
    for (auto &entry : table) entry = 0xFF;
    for (int value = 0; value < 64; ++value)
        table[kWriteTranslate[value]] = static_cast<uint8_t>(value);
    return table;
}
constexpr std::array<uint8_t, 256> kReadTranslate = make_read_translate();

}  // namespace

void encode_6and2(const uint8_t *data, uint8_t *nibbles) {
    // The two bytes past the sector feed aux[84] and aux[85] as zeros.
    auto byte_at = [data](int i) -> int { return i < 256 ? data[i] : 0; };
    uint8_t values[kAuxCount + 256];
    for (int i = 0; i < kAuxCount; ++i)
        values[i] = aux_pack((byte_at(i) & 3) | ((byte_at(i + 86) & 3) << 2) |
                             ((byte_at(i + 172) & 3) << 4));
    for (int i = 0; i < 256; ++i) values[kAuxCount + i] = data[i];
    uint8_t previous = 0;
    for (int k = 0; k < kAuxCount + 256; ++k) {
        nibbles[k] = kWriteTranslate[(previous ^ values[k]) >> 2];
        previous = values[k];
    }
    nibbles[kAuxCount + 256] = kWriteTranslate[previous >> 2];
}

bool decode_6and2(const uint8_t *nibbles, uint8_t *data) {
    uint8_t values[kAuxCount + 256];
    uint8_t chain = 0;
    for (int k = 0; k < kAuxCount + 256; ++k) {
        uint8_t six = kReadTranslate[nibbles[k]];
        if (six == 0xFF) return false;
        chain ^= six;
        values[k] = chain;
    }
    uint8_t checksum = kReadTranslate[nibbles[kAuxCount + 256]];
    if (checksum == 0xFF || checksum != chain) return false;
    for (int i = 0; i < 256; ++i) {
        // The low pair of byte i sits, swapped, in aux value i % 86 at bit 2 * (i / 86).
        int pair = (values[i % kAuxCount] >> (2 * (i / kAuxCount))) & 3;
        int low_bits = ((pair & 1) << 1) | (pair >> 1);
        data[i] = static_cast<uint8_t>((values[kAuxCount + i] << 2) | low_bits);
    }
    return true;
}

}  // namespace spindle
