// Builds the demo disk images from the assembled 4K demo program:
//   make_demo_image dsk program.bin out.dsk   a 35-track DOS-order image; the
//       program fills track 0 in the order the boot ROM reads it (physical
//       sector n at $0800 + n * 256)
//   make_demo_image hdv program.bin out.hdv   280 blocks of 512 bytes, the
//       program in blocks 0-7
// Everything else is zero; the program writes its counter itself.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr size_t kProgramSize = 4096;
constexpr size_t kSectorSize = 256;
constexpr size_t kDiskSize = 35 * 16 * kSectorSize;
constexpr size_t kBlockImageSize = 280 * 512;

// DOS 3.3 interleave: image sector L carries physical sector kSkew[L].
constexpr int kSkew[16] = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};

int fail(const char *what, const char *name) {
    std::fprintf(stderr, "make_demo_image: %s: %s\n", name, what);
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4 || (std::strcmp(argv[1], "dsk") != 0 && std::strcmp(argv[1], "hdv") != 0)) {
        std::fprintf(stderr, "usage: make_demo_image dsk|hdv program.bin image\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) return fail("cannot be read", argv[2]);
    std::vector<unsigned char> program(std::istreambuf_iterator<char>(in), {});
    if (program.size() != kProgramSize) return fail("is not a 4096-byte program", argv[2]);

    std::vector<unsigned char> image;
    if (argv[1][0] == 'd') {
        image.assign(kDiskSize, 0);
        for (int image_sector = 0; image_sector < 16; ++image_sector)
            std::memcpy(&image[image_sector * kSectorSize], &program[kSkew[image_sector] * kSectorSize],
                        kSectorSize);
    } else {
        image.assign(kBlockImageSize, 0);
        std::memcpy(image.data(), program.data(), kProgramSize);
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) return fail("cannot be written", argv[3]);
    return 0;
}
