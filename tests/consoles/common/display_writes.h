// Which display-memory writes reach the screen, as a table of cases: every
// case starts a II Plus console from dark text pages (normal spaces), sets
// the switches, puts `value` at `preset` behind the console's back (if any),
// then writes `value` to `address`; `drawn` says whether the probe pixel, at
// `dy` rows below the top-left of cell (column, row), lights. The value is
// an inverse space in text and seven lit dots in hi-res.
#pragma once

#include <ostream>
#include <vector>

#include "module_fixture.h"

struct WriteCase {
    const char *name;
    std::vector<int> switches;
    int preset;  // -1: none
    int address;
    uint8_t value;
    int column, row, dy;
    bool drawn;
};

// A failing case shows its name, not its bytes.
inline void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

class DisplayWriteTest : public ConsoleTest, public ::testing::WithParamInterface<WriteCase> {
protected:
    void check_write() {
        const WriteCase &c = GetParam();
        start(false);
        fill_text_pages(0xA0);
        for (int s : c.switches) in(s);
        if (c.preset >= 0) memory[c.preset] = c.value;
        const int x = cell_x(c.column), y = cell_y(c.row) + c.dy;
        ASSERT_EQ(pixel(x, y), described().unlit) << c.name;
        store(c.address, c.value);
        EXPECT_EQ(pixel(x, y), c.drawn ? described().lit : described().unlit) << c.name;
    }
};
