// What prism shows, read back from its window: hi-res artifact colours,
// double hi-res, low resolution (single and double), text and flashing,
// mixed screens and the monochrome monitors. Colours are checked against
// named colours and against a model of the colour rules written here.
#include <array>
#include <functional>
#include <initializer_list>
#include <map>

#include "prism_fixture.h"

namespace {

constexpr uint32_t palette[16] = {
    0x000000, 0xDD0033, 0x000099, 0xDD22DD, 0x007722, 0x555555, 0x2222FF, 0x66AAFF,
    0x885500, 0xFF6600, 0xAAAAAA, 0xFF9988, 0x11DD00, 0xFFFF00, 0x44FF99, 0xFFFFFF,
};
// Colour numbers (the low-resolution numbering).
constexpr uint8_t black = 0, magenta = 1, dark_blue = 2, purple = 3, dark_green = 4,
                  medium_blue = 6, brown = 8, orange = 9, green = 12, yellow = 13, white = 15;

using Line = std::array<uint8_t, 560>;  // colour numbers of one line's half-dots

// The idealised colour monitor on a hi-res line: a lone dot shows its hue
// (even dot columns purple, odd green; with bit 7 blue and orange), two
// neighbouring lit dots are white, a dark dot between two lit ones takes the
// left one's hue, other dark dots are black; bit 7 delays its byte by a
// half-dot, whose first half-dot keeps what was shown before it.
Line hires_model(const std::array<uint8_t, 40> &bytes) {
    auto on = [&](int x) { return x >= 0 && x < 280 && ((bytes[x / 7] >> (x % 7)) & 1); };
    auto delayed = [&](int x) { return (bytes[x / 7] & 0x80) != 0; };
    auto hue = [&](int x) -> uint8_t {
        if (x & 1) return delayed(x) ? orange : green;
        return delayed(x) ? medium_blue : purple;
    };
    auto dot = [&](int x) -> uint8_t {
        if (on(x)) return on(x - 1) || on(x + 1) ? white : hue(x);
        return on(x - 1) && on(x + 1) ? hue(x - 1) : black;
    };
    std::function<uint8_t(int)> at = [&](int p) -> uint8_t {
        const int c = p / 14;
        const int q = p - 14 * c - (delayed(7 * c) ? 1 : 0);
        if (q < 0) return c ? at(p - 1) : black;
        return dot(7 * c + q / 2);
    };
    Line line{};
    for (int p = 0; p < 560; ++p) line[p] = at(p);
    return line;
}

// Double hi-res: the line's bits run auxiliary byte, main byte, seven bits
// each from bit 0; every four half-dots are one colour, the first of them
// its bit 3 and the last its bit 0.
Line double_hires_model(const std::array<uint8_t, 40> &aux, const std::array<uint8_t, 40> &main) {
    std::array<int, 560> bit{};
    for (int c = 0; c < 40; ++c)
        for (int k = 0; k < 7; ++k) {
            bit[14 * c + k] = (aux[c] >> k) & 1;
            bit[14 * c + 7 + k] = (main[c] >> k) & 1;
        }
    Line line{};
    for (int p = 0; p < 560; ++p) {
        const int g = p / 4 * 4;
        line[p] = uint8_t(bit[g + 3] | bit[g + 2] << 1 | bit[g + 1] << 2 | bit[g] << 3);
    }
    return line;
}

struct Span {
    int first, last;  // half-dots
    uint8_t colour;
};

class PrismPicture : public PrismTest {
protected:
    // The colour numbers the window shows on scan line `line`, both screen
    // rows of it; -1 (as 0xFF) where a pixel is not one of the sixteen.
    Line shown_line(int line) {
        const std::vector<uint32_t> px = window_pixels();
        Line out{};
        for (int p = 0; p < 560; ++p) {
            const uint32_t top = px[(48 + 2 * line) * 640 + 40 + p];
            const uint32_t bottom = px[(49 + 2 * line) * 640 + 40 + p];
            out[p] = 0xFF;
            for (int n = 0; n < 16; ++n)
                if (top == palette[n] && bottom == palette[n]) out[p] = uint8_t(n);
        }
        return out;
    }

    static ::testing::AssertionResult same_line(const Line &shown, const Line &want) {
        for (int p = 0; p < 560; ++p)
            if (shown[p] != want[p])
                return ::testing::AssertionFailure()
                       << "half-dot " << p << " shows colour " << int(shown[p])
                       << ", the model says " << int(want[p]);
        return ::testing::AssertionSuccess();
    }
};

struct HiresCase {
    const char *description;
    std::map<int, uint8_t> bytes;  // column -> byte on line 0
    std::initializer_list<Span> spans;
};

const HiresCase hires_cases[] = {
    {"lone even dot is purple", {{0, 0x01}}, {{0, 1, purple}, {2, 13, black}}},
    {"lone odd dot is green", {{0, 0x02}}, {{0, 1, black}, {2, 3, green}, {4, 13, black}}},
    {"bit 7 makes an even dot blue half a dot later",
     {{0, 0x81}},
     {{0, 0, black}, {1, 2, medium_blue}, {3, 13, black}}},
    {"bit 7 makes an odd dot orange", {{0, 0x82}}, {{3, 4, orange}}},
    {"alternate even dots fill purple", {{0, 0x55}, {1, 0x2A}}, {{0, 25, purple}, {26, 27, black}}},
    {"alternate odd dots fill green", {{0, 0x2A}, {1, 0x55}}, {{2, 27, green}}},
    {"alternate even dots with bit 7 fill blue", {{0, 0xD5}, {1, 0xAA}}, {{1, 26, medium_blue}}},
    {"alternate odd dots with bit 7 fill orange",
     {{0, 0xAA}, {1, 0xD5}},
     {{3, 27, orange}, {28, 29, black}}},
    {"two neighbouring dots are white", {{0, 0x03}}, {{0, 3, white}, {4, 13, black}}},
    {"two dark dots between white pairs stay black",
     {{0, 0x33}},
     {{0, 3, white}, {4, 7, black}, {8, 11, white}}},
    {"white across a byte boundary",
     {{0, 0x40}, {1, 0x01}},
     {{11, 11, black}, {12, 15, white}, {16, 27, black}}},
    {"white across a boundary between groups",
     {{0, 0xC0}, {1, 0x01}},
     {{12, 12, black}, {13, 15, white}}},
    {"a delayed byte repeats the half-dot before it",
     {{0, 0x40}, {1, 0x80}},
     {{12, 14, purple}, {15, 27, black}}},
    {"the last dot of the line is odd", {{39, 0x40}}, {{556, 557, black}, {558, 559, green}}},
    {"full bytes of both groups side by side",
     {{0, 0x7F}, {1, 0xFF}},
     {{0, 27, white}, {28, 29, black}}},
};

class PrismHires : public PrismPicture, public ::testing::WithParamInterface<HiresCase> {};

TEST_P(PrismHires, LineShowsTheColoursOfAColourMonitor) {
    const HiresCase &c = GetParam();
    start(true);
    graphics(true);
    std::array<uint8_t, 40> bytes{};
    for (const auto &[column, value] : c.bytes) {
        bytes[column] = value;
        store(0x2000 + column, value);
    }
    show();
    const Line shown = shown_line(0);
    for (const Span &s : c.spans)
        for (int p = s.first; p <= s.last; ++p)
            EXPECT_EQ(int(shown[p]), int(s.colour)) << "half-dot " << p;
    EXPECT_TRUE(same_line(shown, hires_model(bytes)));
}

INSTANTIATE_TEST_SUITE_P(Patterns, PrismHires, ::testing::ValuesIn(hires_cases),
                         [](const auto &info) { return case_name(info.param.description); });

TEST_F(PrismPicture, HiresModelHoldsForEveryBytePairOnAFullLine) {
    // Every byte value, each beside a varied neighbour, across all 40
    // columns of a few lines: the rules hold at every boundary.
    start(true);
    graphics(true);
    for (int line = 0; line < 4; ++line) {
        std::array<uint8_t, 40> bytes{};
        for (int c = 0; c < 40; ++c) {
            bytes[c] = uint8_t(line * 40 + c) * 37 + 11;
            store(0x2000 + 0x400 * line + c, bytes[c]);
        }
        show();
        EXPECT_TRUE(same_line(shown_line(line), hires_model(bytes))) << "line " << line;
    }
}

struct DoubleHiresCase {
    const char *description;
    uint8_t pattern[4];  // aux, main, aux, main, repeated along the line
    uint8_t colour;      // of the whole line
};

const DoubleHiresCase double_hires_cases[] = {
    {"black", {0x00, 0x00, 0x00, 0x00}, black},
    {"white", {0x7F, 0x7F, 0x7F, 0x7F}, white},
    {"magenta", {0x08, 0x11, 0x22, 0x44}, magenta},
    {"brown", {0x11, 0x22, 0x44, 0x08}, brown},
    {"dark green", {0x22, 0x44, 0x08, 0x11}, dark_green},
    {"dark blue", {0x44, 0x08, 0x11, 0x22}, dark_blue},
    {"yellow", {0x3B, 0x77, 0x6E, 0x5D}, yellow},
};

class PrismDoubleHires : public PrismPicture,
                         public ::testing::WithParamInterface<DoubleHiresCase> {};

TEST_P(PrismDoubleHires, RepeatedPatternIsOneColour) {
    const DoubleHiresCase &c = GetParam();
    start(true);
    graphics(true);
    machine.col80 = SWITCH_ON;
    machine.dhires = SWITCH_ON;  // the host's $C05E: no ttyiie follows
    std::array<uint8_t, 40> aux{}, main{};
    for (int col = 0; col < 40; ++col) {
        aux[col] = c.pattern[2 * (col & 1)];
        main[col] = c.pattern[2 * (col & 1) + 1];
        memory[0x12000 + col] = aux[col];
        store(0x2000 + col, main[col]);
    }
    show();
    const Line shown = shown_line(0);
    for (int p = 0; p < 560; ++p) ASSERT_EQ(int(shown[p]), int(c.colour)) << "half-dot " << p;
    EXPECT_TRUE(same_line(shown, double_hires_model(aux, main)));
}

INSTANTIATE_TEST_SUITE_P(Patterns, PrismDoubleHires, ::testing::ValuesIn(double_hires_cases),
                         [](const auto &info) { return case_name(info.param.description); });

TEST_F(PrismPicture, DoubleHiresModelHoldsForVariedBytes) {
    start(true);
    graphics(true);
    machine.col80 = SWITCH_ON;
    machine.dhires = SWITCH_ON;
    std::array<uint8_t, 40> aux{}, main{};
    for (int c = 0; c < 40; ++c) {
        aux[c] = uint8_t(c * 29 + 5);
        main[c] = uint8_t(c * 53 + 17);
        memory[0x12000 + c] = aux[c];
        store(0x2000 + c, main[c]);
    }
    show();
    EXPECT_TRUE(same_line(shown_line(0), double_hires_model(aux, main)));
}

TEST_F(PrismPicture, EightyColumnsWithoutDoubleHiresShowPlainHires) {
    start(true);
    graphics(true);
    machine.col80 = SWITCH_ON;
    mod().ttyiie();
    store(0x2000, 0x55);
    show();
    EXPECT_EQ(shown_line(0)[0], purple);
}

TEST_F(PrismPicture, LowResolutionBlocksAndDoubleLowResolution) {
    start(true);
    graphics(false);
    store(0x0400, 0x9D);  // yellow over orange
    show();
    Line top = shown_line(0), bottom = shown_line(4);
    EXPECT_EQ(top[0], yellow);
    EXPECT_EQ(top[13], yellow);
    EXPECT_EQ(bottom[0], orange);
    EXPECT_EQ(top[14], black);

    // Double low resolution: auxiliary nibble on the left, its colour
    // rotated one bit (aux 2 shows as magenta 1), main nibble on the right.
    machine.col80 = SWITCH_ON;
    machine.dhires = SWITCH_ON;
    memory[0x10400] = 0x02;
    store(0x0400, 0x0C);
    show();
    top = shown_line(0);
    for (int p = 0; p < 7; ++p) EXPECT_EQ(top[p], magenta) << p;
    for (int p = 7; p < 14; ++p) EXPECT_EQ(top[p], green) << p;
}

TEST_F(PrismPicture, TextIn40And80ColumnsAndTheMixedRows) {
    start(true);
    graphics(true);
    in(0x53);                     // mixed: rows 20-23 text
    store(0x2000, 0x7F);          // line 0: white
    store(0x0400 + 0x250, 0xC1);  // row 20, column 0: "A", normal
    show();
    EXPECT_EQ(shown_line(0)[0], white);
    // "A" row 0 is ...#... : its middle dot lit, dots beside it dark.
    Line row = shown_line(160);
    EXPECT_EQ(row[5], black);
    EXPECT_EQ(row[6], white) << "40 columns: dot 3 of the glyph at half-dots 6-7";
    EXPECT_EQ(row[7], white);
    EXPECT_EQ(row[8], black);

    machine.col80 = SWITCH_ON;
    mod().ttyiie();
    memory[0x10400 + 0x250] = 0xC1;  // auxiliary: the left character
    store(0x0400 + 0x250, 0xA0);
    show();
    row = shown_line(160);
    EXPECT_EQ(row[3], white) << "80 columns: one half-dot a glyph dot";
    EXPECT_EQ(row[4], black);
    for (int p = 7; p < 14; ++p) EXPECT_EQ(row[p], black) << "the main byte is a space";
}

TEST_F(PrismPicture, FlashingCharactersFlashAboutTwiceASecond) {
    start(false);  // on the II Plus as on the IIe
    in(0x51);
    store(0x0400, 0x41);  // flashing "A"
    store(0x0401, 0x01);  // steady inverse "A"
    show();
    // Frames until the flashing cell's background changes.
    auto frames_to_change = [&] {
        const Line before = shown_line(1);  // glyph row 1 of "A": ..#.#..
        int frames = 0;
        Line now = before;
        while (now[0] == before[0] && frames < 40) {
            frame();
            ++frames;
            SDL_Delay(17);  // let the present come
            frame();
            ++frames;
            now = shown_line(1);
        }
        EXPECT_EQ(now[14], before[14]) << "inverse characters do not flash";
        return frames;
    };
    frames_to_change();  // to the start of a flash phase
    const int phase = frames_to_change();
    EXPECT_GE(phase, 14) << "the flash holds for about a quarter of a second";
    EXPECT_LE(phase, 18);
}

TEST_F(PrismPicture, MonitorKeyCyclesThroughMonochromePhosphors) {
    start(true);
    graphics(false);
    store(0x0400, 0x11);  // magenta: phase 0 of every four half-dots lit
    show();
    EXPECT_EQ(pixel(40, 48), palette[magenta]);
    const uint32_t phosphors[] = {0xFFFFFF, 0x33FF66, 0xFFB000};
    for (uint32_t lit : phosphors) {
        push_key(SDL_KEYDOWN, SDLK_F10, 0);
        show();
        EXPECT_EQ(pixel(40, 48), lit);
        EXPECT_EQ(pixel(41, 48), 0x000000u);
        EXPECT_EQ(pixel(44, 48), lit);
    }
    push_key(SDL_KEYDOWN, SDLK_F10, 0);
    show();
    EXPECT_EQ(pixel(41, 48), palette[magenta]) << "back to colour";
}

TEST_F(PrismPicture, SofterLookBlendsNeighboursOnlyWhenAsked) {
    start(true);
    graphics(true);
    store(0x2000, 0x01);
    show();
    EXPECT_EQ(pixel(42, 48), 0x000000u) << "sharp by default";
    EXPECT_EQ(pixel(40, 49), palette[purple]) << "both screen rows alike by default";
    push_key(SDL_KEYDOWN, SDLK_F10, KMOD_LSHIFT);
    show();
    EXPECT_NE(pixel(42, 48), 0x000000u) << "the fringe is blended";
    EXPECT_NE(pixel(40, 49), pixel(40, 48)) << "the second row is dimmer";
}

}  // namespace
