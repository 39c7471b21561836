// The disk-image layer: what the bytes of an image file mean to the drive.
// Each format's reader works on bytes in memory (a header, or the whole
// file) and answers with the image's layout or the reason it is refused;
// image_files.cpp does the file input and output around them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace spindle {

inline constexpr int kImageSectors = 16;
inline constexpr int kImageSectorSize = 256;
inline constexpr uint32_t kSectorTrackBytes = kImageSectors * kImageSectorSize;  // 4,096
inline constexpr uint32_t kNibbleTrackBytes = 6656;
// Images hold 35 tracks; some tools make up to 40. An image has what it has.
inline constexpr int kFewestTracks = 35;
inline constexpr int kMostTracks = 40;
inline constexpr int kQuarterTracks = 160;
inline constexpr uint8_t kNoTrack = 0xFF;
inline constexpr uint8_t kStandardVolume = 254;
// 125-ns units: 4 microseconds, the bit cell of a 5.25-inch disk.
inline constexpr uint8_t kStandardBitTiming = 32;
// Far above any 5.25-inch image (160 quarter tracks of 13 blocks is 1 MiB).
inline constexpr std::size_t kLargestImage = 2u << 20;

enum class ImageKind : uint8_t {
    Sectors,  // 256-byte sectors, the card builds their nibbles
    Nibbles,  // 6,656 nibbles a track, as the latch shows them
    Bits,     // WOZ: each track the bit stream of one turn
};

enum class SectorOrder : uint8_t { Dos, Prodos };

// One bit-stream track of a WOZ image: where its bytes start in the file and
// how many bits of them make one turn.
struct BitTrack {
    uint32_t offset;
    uint32_t bit_count;
};

struct ImageLayout {
    ImageKind kind;
    SectorOrder order;                      // Sectors
    uint8_t volume;                         // Sectors: the volume number in the address fields
    bool locked;                            // the image itself asks to be used write-protected
    int tracks;                             // Sectors, Nibbles: the whole tracks the image holds
    uint32_t data_offset;                   // Sectors, Nibbles: where track 0 starts in the file
    uint32_t data_length;                   // bytes from data_offset on that belong to the image
    uint8_t woz_version;                    // Bits: 1 or 2
    uint8_t bit_timing;                     // Bits: bit cell in 125-ns units
    uint8_t quarter_track[kQuarterTracks];  // Bits: index into bit_tracks, or kNoTrack
    BitTrack bit_tracks[kQuarterTracks];
};

// Why an image is refused, as the end of a sentence that starts with its name.
struct Refusal {
    char text[160];
};

// Each reader fills `layout` and returns true, or fills `why` and returns false.

// A 140K-style image of whole 4,096-byte tracks in the given sector order.
bool read_sector_image(std::size_t size, SectorOrder order, const char *format, ImageLayout &layout,
                       Refusal &why);
// A .dsk holds DOS order unless a ProDOS volume directory sits at block 2
// of the file read in ProDOS order (file offset 1,024).
SectorOrder sector_order_of_dsk(const uint8_t *bytes, std::size_t size);
bool read_nibble_image(std::size_t size, ImageLayout &layout, Refusal &why);
bool read_woz_image(const uint8_t *bytes, std::size_t size, ImageLayout &layout, Refusal &why);
bool read_2mg_image(const uint8_t *bytes, std::size_t size, ImageLayout &layout, Refusal &why);

// Chooses the reader by the name's extension (.dsk .do .po .nib .woz .2mg),
// or for any other name by the contents' signature and size.
bool identify_image(const char *name, const uint8_t *bytes, std::size_t size, ImageLayout &layout,
                    Refusal &why);

// The CRC-32 that WOZ files carry (zlib's crc32 of the bytes).
uint32_t woz_crc32(const uint8_t *bytes, std::size_t size);
// Offset of the CRC in a WOZ file; it covers every byte from kWozCrcFrom on.
inline constexpr std::size_t kWozCrcAt = 8;
inline constexpr std::size_t kWozCrcFrom = 12;

// File offset of physical sector `physical` of `track` in a sector image.
uint32_t sector_offset(const ImageLayout &layout, int track, int physical);

}  // namespace spindle
