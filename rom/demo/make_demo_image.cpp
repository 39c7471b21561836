// Builds the demo disk images from the assembled 4K demo program:
//   make_demo_image dsk program.bin out.dsk   a 35-track DOS-order image; the
//       program fills track 0 in the order the boot ROM reads it (physical
//       sector n at $0800 + n * 256)
//   make_demo_image po|nib|woz|2mg program.bin out   the same disk in ProDOS
//       order, as 6,656 nibbles a track, as a WOZ 2 bit-stream image, and as
//       a 2IMG image holding the ProDOS-order sectors
//   make_demo_image hdv program.bin out.hdv   280 blocks of 512 bytes, the
//       program in blocks 0-7
// Everything else is zero; the program writes its counter itself.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gcr.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kProgramSize = 4096;
constexpr size_t kSectorSize = 256;
constexpr int kTracks = 35;
constexpr size_t kTrackSize = 16 * kSectorSize;
constexpr size_t kDiskSize = kTracks * kTrackSize;
constexpr size_t kBlockImageSize = 280 * 512;
constexpr size_t kNibTrack = 6656;
constexpr uint8_t kVolume = 254;

// Physical sector P holds DOS 3.3 (or ProDOS) logical sector k...[P].
constexpr int kDosOfPhysical[16] = {0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};
constexpr int kProdosOfPhysical[16] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};

int fail(const char *what, const char *name) {
    std::fprintf(stderr, "make_demo_image: %s: %s\n", name, what);
    return 1;
}

void put16(Bytes &v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void put32(Bytes &v, size_t at, uint32_t x) {
    put16(v, at, x & 0xFFFF);
    put16(v, at + 2, x >> 16);
}

// The disk in the given logical order: the program's physical sectors on
// track 0, the rest zero.
Bytes sector_image(const Bytes &program, const int *logical_of_physical) {
    Bytes image(kDiskSize, 0);
    for (int physical = 0; physical < 16; ++physical)
        std::memcpy(&image[logical_of_physical[physical] * kSectorSize],
                    &program[physical * kSectorSize], kSectorSize);
    return image;
}

// A track as the drive sees it, nibble by nibble; `sync` marks the 10-bit
// self-sync bytes of the gaps.
struct Track {
    Bytes nibbles;
    std::vector<bool> sync;
    void add(uint8_t nibble, bool is_sync = false) {
        nibbles.push_back(nibble);
        sync.push_back(is_sync);
    }
    void gap(int count) {
        for (int i = 0; i < count; ++i) add(0xFF, true);
    }
};

// A standard 16-sector track: a lead gap, then per sector its address
// field, a short gap, its data field and a gap. The data field follows the
// address field closely enough that a rewrite of it never reaches the next
// sector.
Track encode_track(const Bytes &dos, int track) {
    Track out;
    out.gap(48);
    for (int physical = 0; physical < 16; ++physical) {
        for (uint8_t n : {0xD5, 0xAA, 0x96}) out.add(n);
        for (int value : {int{kVolume}, track, physical, kVolume ^ track ^ physical}) {
            uint8_t pair[2];
            spindle::encode_4and4(static_cast<uint8_t>(value), pair);
            out.add(pair[0]);
            out.add(pair[1]);
        }
        for (uint8_t n : {0xDE, 0xAA, 0xEB}) out.add(n);
        out.gap(6);
        for (uint8_t n : {0xD5, 0xAA, 0xAD}) out.add(n);
        uint8_t field[343];
        spindle::encode_6and2(&dos[track * kTrackSize + kDosOfPhysical[physical] * kSectorSize],
                              field);
        for (uint8_t n : field) out.add(n);
        for (uint8_t n : {0xDE, 0xAA, 0xEB}) out.add(n);
        out.gap(20);
    }
    return out;
}

Bytes nib_image(const Bytes &dos) {
    Bytes image(kTracks * kNibTrack, 0xFF);
    for (int t = 0; t < kTracks; ++t) {
        Track track = encode_track(dos, t);
        std::memcpy(&image[t * kNibTrack], track.nibbles.data(), track.nibbles.size());
    }
    return image;
}

uint32_t crc32(const uint8_t *bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// WOZ 2: INFO, TMAP (track t at quarter tracks 4t - 1 .. 4t + 1), TRKS with
// each track's bits in whole 512-byte blocks from block 3 on.
Bytes woz_image(const Bytes &dos) {
    constexpr size_t kBlock = 512;
    constexpr size_t kTrackBlocks = 13;
    Bytes file(3 * kBlock, 0);
    std::memcpy(&file[0], "WOZ2", 4);
    file[4] = 0xFF, file[5] = 0x0A, file[6] = 0x0D, file[7] = 0x0A;
    std::memcpy(&file[12], "INFO", 4);
    put32(file, 16, 60);
    uint8_t *info = &file[20];
    info[0] = 2;  // INFO version
    info[1] = 1;  // 5.25-inch
    info[4] = 1;  // cleaned: no stray bits
    std::memset(info + 5, ' ', 32);
    std::memcpy(info + 5, "Tessary make_demo_image", 23);
    info[37] = 1;   // one side
    info[38] = 1;   // 16-sector boot
    info[39] = 32;  // 4-microsecond bit cells
    put16(file, 20 + 44, kTrackBlocks);
    std::memcpy(&file[80], "TMAP", 4);
    put32(file, 84, 160);
    std::memset(&file[88], 0xFF, 160);
    for (int t = 0; t < kTracks; ++t)
        for (int q = 4 * t - 1; q <= 4 * t + 1; ++q)
            if (q >= 0) file[88 + q] = static_cast<uint8_t>(t);
    std::memcpy(&file[248], "TRKS", 4);
    for (int t = 0; t < kTracks; ++t) {
        Track track = encode_track(dos, t);
        Bytes bits(kTrackBlocks * kBlock, 0);
        uint32_t count = 0;
        for (size_t i = 0; i < track.nibbles.size(); ++i) {
            int width = track.sync[i] ? 10 : 8;
            uint32_t value = static_cast<uint32_t>(track.nibbles[i]) << (width - 8);
            for (int b = width - 1; b >= 0; --b, ++count)
                if ((value >> b) & 1) bits[count >> 3] |= static_cast<uint8_t>(0x80 >> (count & 7));
        }
        size_t entry = 256 + t * 8;
        put16(file, entry, static_cast<uint32_t>(file.size() / kBlock));
        put16(file, entry + 2, kTrackBlocks);
        put32(file, entry + 4, count);
        file.insert(file.end(), bits.begin(), bits.end());
    }
    put32(file, 252, static_cast<uint32_t>(file.size() - 256));
    put32(file, 8, crc32(&file[12], file.size() - 12));
    return file;
}

// 2IMG: the 64-byte header, then the ProDOS-order sectors.
Bytes two_mg_image(const Bytes &prodos) {
    Bytes file(64 + prodos.size(), 0);
    std::memcpy(&file[0], "2IMG", 4);
    std::memcpy(&file[4], "TSRY", 4);
    put16(file, 8, 64);
    put16(file, 10, 1);
    put32(file, 12, 1);  // ProDOS order
    put32(file, 20, static_cast<uint32_t>(prodos.size() / 512));
    put32(file, 24, 64);
    put32(file, 28, static_cast<uint32_t>(prodos.size()));
    std::memcpy(&file[64], prodos.data(), prodos.size());
    return file;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string kind = argc == 4 ? argv[1] : "";
    if (kind != "dsk" && kind != "po" && kind != "nib" && kind != "woz" && kind != "2mg" &&
        kind != "hdv") {
        std::fprintf(stderr, "usage: make_demo_image dsk|po|nib|woz|2mg|hdv program.bin image\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) return fail("cannot be read", argv[2]);
    Bytes program(std::istreambuf_iterator<char>(in), {});
    if (program.size() != kProgramSize) return fail("is not a 4096-byte program", argv[2]);

    Bytes image;
    if (kind == "hdv") {
        image.assign(kBlockImageSize, 0);
        std::memcpy(image.data(), program.data(), kProgramSize);
    } else if (kind == "dsk") {
        image = sector_image(program, kDosOfPhysical);
    } else if (kind == "po") {
        image = sector_image(program, kProdosOfPhysical);
    } else if (kind == "nib") {
        image = nib_image(sector_image(program, kDosOfPhysical));
    } else if (kind == "woz") {
        image = woz_image(sector_image(program, kDosOfPhysical));
    } else {
        image = two_mg_image(sector_image(program, kProdosOfPhysical));
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(image.data()),
              static_cast<std::streamsize>(image.size()));
    // The last bytes leave the buffer at close: a full disk shows only there.
    out.close();
    if (!out) {
        // No half image that a later build would take for a finished one
        // (a device named as the output stays, of course).
        std::error_code ignored;
        if (std::filesystem::is_regular_file(argv[3], ignored))
            std::filesystem::remove(argv[3], ignored);
        return fail("cannot be written", argv[3]);
    }
    return 0;
}
