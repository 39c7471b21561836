/*
 * The Apple picture as a colour monitor shows it, drawn into the console's
 * 640x480 canvas (the 560x384 picture at (40, 48), each scan line twice).
 *
 * Every line is first laid out as 560 half-dots, the finest step of the
 * machine's video (14 MHz): a hi-res dot is two half-dots, an 80-column or
 * double hi-res dot one. A half-dot p lies at colour phase p mod 4, and the
 * sixteen colours are the sixteen patterns a cycle of four phases can hold
 * (the low-resolution colour numbers: phase j lit adds 2^j). So:
 * - low resolution: a block of colour n lights the phases of n's bits;
 * - hi-res: dots alone show their colour group's hue (bit 7 clear: purple on
 *   even dot columns, green on odd; set: blue, orange), two dots side by side
 *   are white, a single dark dot between two lit ones takes their hue (so
 *   alternate dots fill an area), anything else dark is black; bit 7 also
 *   delays the byte's seven dots by half a dot, the first half-dot repeating
 *   what came before;
 * - double hi-res: every four half-dots are one of sixteen colours, their
 *   bits read from auxiliary and main bytes in turn (seven bits each), the
 *   last of the four being the colour number's bit 0;
 * - double low resolution: seven half-dots from the auxiliary nibble, seven
 *   from the main one; the auxiliary colours come out rotated one bit, as on
 *   the machine;
 * - text (40 or 80 columns, and the four text rows of a mixed screen) is
 *   white on black; characters $40-$7F of the primary set flash.
 * A monochrome monitor shows the lit half-dots in one phosphor colour.
 */
#pragma once

#include <cstdint>

#include "consoles/common/console_switches.h"

namespace prism {

inline constexpr int canvas_width = 640;
inline constexpr int canvas_height = 480;
inline constexpr int picture_left = 40;
inline constexpr int picture_top = 48;
inline constexpr int half_dots = 560;

enum class Monitor : uint8_t { colour, white, green, amber };

// The sixteen colours as 0xRRGGBB, by low-resolution colour number.
extern const uint32_t machine_palette[16];

struct PictureInputs {
    const uint8_t *memory;  // the 128K image
    bool iie;
    console::DisplaySwitches switches;
    // The IIe switches as the console sees them (nonzero: on).
    uint8_t col80, store80, altcharset, dhires;
    bool flash_inverted;  // this half of the flash cycle shows flashing characters normal
    Monitor monitor;
    bool soft;  // blend neighbouring half-dots and dim every second screen row
};

// One line's half-dots: colour numbers for a colour monitor, lit or dark for
// a monochrome one.
struct LineDots {
    uint8_t colour[half_dots + 1];
    uint8_t lit[half_dots + 1];
};

// Lays out scan line `line` (0-191). Returns true when the line shows a
// flashing character.
bool lay_out_line(const PictureInputs &in, int line, LineDots &dots);

// Draws the whole picture into the canvas (640x480, 0xRRGGBB per pixel).
// Returns true when a flashing character is on screen.
bool draw_picture(const PictureInputs &in, uint32_t *canvas);

}  // namespace prism
