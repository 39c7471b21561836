// What the high-resolution routines of the ROM should leave in a graphics
// page, worked out dot by dot: an independent picture to compare the page
// in the machine's memory with.
//
// A page is 8192 bytes; row y starts at (y mod 8) * 1024 + ((y / 8) mod 8) *
// 128 + (y / 64) * 40 and holds 40 bytes of seven dots, dot 0 in bit 0, the
// palette in bit 7. A colour byte describes an even byte column; in an odd
// column a colour of alternating dots has them the other way round.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rom_test {

class HiresModel {
public:
    std::array<uint8_t, 8192> page{};

    // Offset in the page of the byte holding dot (x, y), 0 <= x < 280, y < 192.
    static int offset(int x, int y);
    // The colour byte as it goes into byte column `column`.
    static uint8_t in_column(uint8_t colour, int column);
    // The eight colours programs choose from: black, green, violet, white,
    // then the same with the other palette (black, orange, blue, white).
    static uint8_t colour_number(int n);

    void set_colour(int n) { colour_ = colour_number(n); }
    void clear() {
        last_ = 0;
        background();
    }
    void background();           // the page in the last dot's colour
    void move_to(int x, int y);  // the cursor, no dot
    void plot(int x, int y);     // move there and draw a dot
    void line_to(int x, int y);  // a line from the cursor, both ends drawn
    // A shape from its bytes: rotation 0-63 (to the nearest quarter turn),
    // scale 1-255 (0 = 256); `invert` flips the dots instead of colouring.
    void draw(const std::vector<uint8_t> &shape, int rotation, int scale, bool invert);
    int collisions() const { return collisions_; }

    // "x,y" of the first dot (or palette bit) that differs, or "" if equal.
    std::string first_difference(const uint8_t *other) const;

private:
    bool visible() const { return x_ < 280 && y_ < 192; }
    void dot();
    void step(int direction);  // 0 up, 1 right, 2 down, 3 left

    uint8_t colour_ = 0;
    uint8_t last_ = 0;        // the colour as the last dot took it
    unsigned x_ = 0, y_ = 0;  // the cursor, wrapping as 16 and 8 bits
    bool invert_ = false;
    int collisions_ = 0;
};

}  // namespace rom_test
