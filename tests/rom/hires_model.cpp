#include "hires_model.h"

#include <cstdlib>

namespace rom_test {

int HiresModel::offset(int x, int y) {
    // The screen is three bands of 64 rows; within a band, eight groups of
    // eight rows; a row's eight lines lie 1K apart.
    const int band = y / 64, group = (y / 8) % 8, line = y % 8;
    return line * 1024 + group * 128 + band * 40 + x / 7;
}

uint8_t HiresModel::in_column(uint8_t colour, int column) {
    const uint8_t dots = colour & 0x7F;
    const bool alternating = dots == 0x2A || dots == 0x55;
    return (column % 2 == 1 && alternating) ? colour ^ 0x7F : colour;
}

uint8_t HiresModel::colour_number(int n) {
    // Green lights the odd dots of an even column, violet the even dots.
    static const uint8_t dots[4] = {0x00, 0x2A, 0x55, 0x7F};
    return static_cast<uint8_t>(dots[n % 4] | (n >= 4 ? 0x80 : 0x00));
}

void HiresModel::background() {
    for (int i = 0; i < 8192; ++i) page[i] = in_column(last_, i);
}

void HiresModel::move_to(int x, int y) {
    x_ = static_cast<unsigned>(x) & 0xFFFF;
    y_ = static_cast<unsigned>(y) & 0xFF;
    last_ = in_column(colour_, static_cast<int>(x_ / 7));
}

void HiresModel::dot() {
    if (!visible()) return;
    uint8_t &byte = page[offset(static_cast<int>(x_), static_cast<int>(y_))];
    const uint8_t bit = static_cast<uint8_t>(1 << (x_ % 7));
    if (invert_) {
        byte ^= bit;
        return;
    }
    last_ = in_column(colour_, static_cast<int>(x_ / 7));
    const uint8_t mask = bit | 0x80;
    byte = static_cast<uint8_t>((byte & ~mask) | (last_ & mask));
}

void HiresModel::plot(int x, int y) {
    move_to(x, y);
    invert_ = false;
    dot();
}

void HiresModel::line_to(int x1, int y1) {
    const int x0 = static_cast<int>(x_), y0 = static_cast<int>(y_);
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    invert_ = false;
    dot();
    // Step i along the longer axis moves the other one by the rounded share
    // of the way, halves rounded down: (i * minor + major / 2) / major.
    const int major = dx >= dy ? dx : dy, minor = dx >= dy ? dy : dx;
    for (int i = 1; i <= major; ++i) {
        const int along = (i * minor + major / 2) / major;
        if (dx >= dy) {
            x_ = static_cast<unsigned>(x0 + sx * i) & 0xFFFF;
            y_ = static_cast<unsigned>(y0 + sy * along) & 0xFF;
        } else {
            y_ = static_cast<unsigned>(y0 + sy * i) & 0xFF;
            x_ = static_cast<unsigned>(x0 + sx * along) & 0xFFFF;
        }
        dot();
    }
}

void HiresModel::step(int direction) {
    switch (direction) {
    case 0: y_ = (y_ - 1) & 0xFF; break;
    case 1: x_ = (x_ + 1) & 0xFFFF; break;
    case 2: y_ = (y_ + 1) & 0xFF; break;
    default: x_ = (x_ - 1) & 0xFFFF; break;
    }
}

void HiresModel::draw(const std::vector<uint8_t> &shape, int rotation, int scale, bool invert) {
    // Each byte: two vectors of three bits (bit 2: dot before moving, bits
    // 0-1: direction) and one of two (a move); zero bits left over in a byte
    // are no vectors, a zero byte ends the shape.
    struct Vector {
        bool dot;
        int direction;
    };
    std::vector<Vector> vectors;
    for (uint8_t byte : shape) {
        if (byte == 0) break;
        vectors.push_back({(byte & 4) != 0, byte & 3});
        if ((byte >> 3) == 0) continue;
        vectors.push_back({(byte & 0x20) != 0, (byte >> 3) & 3});
        if ((byte >> 6) == 0) continue;
        vectors.push_back({false, byte >> 6});
    }
    const int turn = ((rotation + 8) / 16) % 4;
    const int repeats = scale == 0 ? 256 : scale;
    invert_ = invert;
    collisions_ = 0;
    for (const Vector &v : vectors) {
        for (int r = 0; r < repeats; ++r) {
            if (v.dot && visible()) {
                const uint8_t byte = page[offset(static_cast<int>(x_), static_cast<int>(y_))];
                if (byte & (1 << (x_ % 7))) ++collisions_;
                dot();
            }
            step((v.direction + turn) % 4);
        }
    }
    invert_ = false;
}

std::string HiresModel::first_difference(const uint8_t *other) const {
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 280; ++x) {
            const int at = offset(x, y);
            const uint8_t bit = static_cast<uint8_t>(1 << (x % 7));
            const bool palette_differs = x % 7 == 0 && ((page[at] ^ other[at]) & 0x80);
            if (((page[at] ^ other[at]) & bit) || palette_differs)
                return std::to_string(x) + "," + std::to_string(y) +
                       (palette_differs ? " (palette)" : "");
        }
    return "";
}

}  // namespace rom_test
