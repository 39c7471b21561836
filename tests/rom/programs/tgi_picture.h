/* The picture the hi-res TGI test program draws, shared by the program
 * (built with cc65) and the test that works out what it must look like. */
#pragma once

enum { PICTURE_LINE, PICTURE_PIXEL, PICTURE_BAR };

struct picture_step {
    unsigned char kind;
    unsigned char colour; /* 0-7: black, green, violet, white, black, orange, blue, white */
    int x1, y1, x2, y2;
};

static const struct picture_step picture[] = {
    {PICTURE_LINE, 3, 0, 0, 279, 191},    {PICTURE_LINE, 1, 279, 0, 0, 191},
    {PICTURE_LINE, 2, 10, 100, 270, 110}, {PICTURE_LINE, 5, 140, 5, 150, 186},
    {PICTURE_LINE, 6, 200, 20, 20, 30},   {PICTURE_LINE, 7, 100, 180, 110, 20},
    {PICTURE_LINE, 3, 0, 191, 279, 191},  {PICTURE_LINE, 3, 279, 0, 279, 191},
    {PICTURE_PIXEL, 1, 61, 120, 0, 0},    {PICTURE_PIXEL, 2, 62, 120, 0, 0},
    {PICTURE_PIXEL, 5, 70, 121, 0, 0},    {PICTURE_PIXEL, 6, 77, 122, 0, 0},
    {PICTURE_PIXEL, 3, 84, 123, 0, 0},    {PICTURE_BAR, 5, 30, 40, 60, 70},
    {PICTURE_BAR, 6, 200, 140, 250, 160}, {PICTURE_BAR, 3, 120, 60, 127, 61},
};

#define PICTURE_STEPS (sizeof picture / sizeof picture[0])
