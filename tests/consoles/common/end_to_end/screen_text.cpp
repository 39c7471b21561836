// Reads one text row back out of a screenshot of an SDL console window:
//   consoles_screen_text <image> <row>
// prints the 40 characters of that row as it finds them drawn in normal
// video (white on black), "<?>" for a cell that shows no glyph. The image is
// either an X window dump (xwd) of the 640x480 window or the BMP the console
// writes at shutdown when TESSARY_SCREENSHOT names a file.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "consoles/common/font.h"

namespace {

using Pixel = std::function<uint32_t(int x, int y)>;  // 0xRRGGBB

uint32_t be32(const std::vector<uint8_t> &d, size_t at) {
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

int mask_shift(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// An X window dump: a big-endian header of 25 words, the window name, the
// colour map, then ZPixmap rows in the byte order the header gives.
bool load_xwd(const std::vector<uint8_t> &d, int &w, int &h, Pixel &pixel) {
    if (d.size() < 100 || be32(d, 4) != 7 || be32(d, 8) != 2) return false;
    const uint32_t header = be32(d, 0), lsb_first = be32(d, 28) == 0, bpp = be32(d, 44);
    const uint32_t line = be32(d, 48), rmask = be32(d, 56), gmask = be32(d, 60),
                   bmask = be32(d, 64);
    const uint32_t colours = be32(d, 76);
    w = static_cast<int>(be32(d, 16));
    h = static_cast<int>(be32(d, 20));
    const size_t data = header + 12 * size_t(colours);
    if ((bpp != 24 && bpp != 32) || d.size() < data + size_t(line) * h) return false;
    pixel = [&d, data, line, bpp, lsb_first, rmask, gmask, bmask](int x, int y) {
        const size_t at = data + size_t(y) * line + size_t(x) * (bpp / 8);
        uint32_t v = 0;
        for (uint32_t i = 0; i < bpp / 8; ++i)
            v |= uint32_t(d[at + i]) << (8 * (lsb_first ? i : bpp / 8 - 1 - i));
        auto channel = [v](uint32_t mask) { return ((v & mask) >> mask_shift(mask)) & 0xFF; };
        return channel(rmask) << 16 | channel(gmask) << 8 | channel(bmask);
    };
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <image.xwd|image.bmp> <row>\n", argv[0]);
        return 2;
    }
    const int row = std::atoi(argv[2]);
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    int w = 0, h = 0;
    Pixel pixel;
    SDL_Surface *bmp = nullptr;
    if (data.size() > 2 && data[0] == 'B' && data[1] == 'M') {
        bmp = SDL_LoadBMP(argv[1]);
        if (!bmp) {
            std::fprintf(stderr, "%s: %s\n", argv[1], SDL_GetError());
            return 2;
        }
        w = bmp->w;
        h = bmp->h;
        pixel = [bmp](int x, int y) {
            const uint8_t *p = static_cast<const uint8_t *>(bmp->pixels) + y * bmp->pitch +
                               x * bmp->format->BytesPerPixel;
            uint32_t raw = 0;
            for (int i = 0; i < bmp->format->BytesPerPixel; ++i) raw |= uint32_t(p[i]) << (8 * i);
            Uint8 r, g, b;
            SDL_GetRGB(raw, bmp->format, &r, &g, &b);
            return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        };
    } else if (!load_xwd(data, w, h, pixel)) {
        std::fprintf(stderr, "%s: not an image this tool reads\n", argv[1]);
        return 2;
    }
    if (w < 640 || h < 480 || row < 0 || row > 23) {
        std::fprintf(stderr, "%s: %dx%d is no console window\n", argv[1], w, h);
        return 2;
    }
    std::string text;
    for (int column = 0; column < 40; ++column) {
        const int x0 = 40 + 14 * column, y0 = 48 + 16 * row;
        int found = -1;
        for (int c = 0x20; c <= 0x7F && found < 0; ++c) {
            const uint8_t *glyph = console::glyph_rows(static_cast<uint8_t>(c));
            bool same = true;
            for (int y = 0; y < 16 && same; ++y)
                for (int x = 0; x < 14 && same; ++x)
                    same =
                        pixel(x0 + x, y0 + y) == ((glyph[y / 2] >> (x / 2)) & 1 ? 0xFFFFFFu : 0u);
            if (same) found = c;
        }
        text += found < 0 ? std::string("<?>") : std::string(1, static_cast<char>(found));
    }
    std::printf("%s\n", text.c_str());
    if (bmp) SDL_FreeSurface(bmp);
    return 0;
}
