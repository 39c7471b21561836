#include "console_description.h"

#include <cstring>

namespace {

constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t black = 0x000000;

// lantern shows low resolution as dot patterns: each nibble's four-pixel
// pattern repeats across the 14 pixels, starting afresh in every cell.
uint32_t lantern_lores_pixel(int nibble, int k) {
    static const char *const patterns[16] = {
        "....", "..#.", "...#", "..##", "#...", "#.#.", "#..#", "#.##",
        ".#..", ".##.", ".#.#", ".###", "##..", "###.", "##.#", "####",
    };
    return patterns[nibble & 15][k % 4] == '#' ? white : black;
}

// glimmer fills the block half with the nibble's colour.
uint32_t glimmer_lores_pixel(int nibble, int /*k*/) {
    static const uint32_t palette[16] = {
        0x000000, 0xDD0033, 0x000099, 0xDD22DD, 0x007722, 0x555555, 0x2222FF, 0x66AAFF,
        0x885500, 0xFF6600, 0xAAAAAA, 0xFF9988, 0x11DD00, 0xFFFF00, 0x44FF99, 0xFFFFFF,
    };
    return palette[nibble & 15];
}

const ConsoleDescription descriptions[] = {
    {"ttysdl", "SDL Terminal", "SDL Terminal", 640, 480, 40, 48, 14, 16, white, black, white, black,
     lantern_lores_pixel},
    {"ttywren", "SDL-WREN", "SDL Terminal (WREN)", 640, 480, 40, 48, 14, 16, white, black, white,
     black, glimmer_lores_pixel},
};

}  // namespace

const ConsoleDescription *find_console_description(const char *prefix) {
    for (const ConsoleDescription &d : descriptions)
        if (std::strcmp(d.export_prefix, prefix) == 0) return &d;
    return nullptr;
}
