// WOZ images, versions 1 and 2, of 5.25-inch disks: a signed header with a
// CRC, then chunks; INFO says what disk it is, TMAP which track each quarter
// track position reads, TRKS holds each track's bit stream.
#include <array>
#include <cstdio>
#include <cstring>

#include "disk_image.h"

namespace spindle {

namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kInfoSize = 60;
// A WOZ1 track record holds up to 6646 bytes of bits. Its bit count is a 16-bit value at byte 6648
// of the record.
constexpr std::size_t kWoz1TrackRecord = 6656;
constexpr std::size_t kWoz1TrackBits = 6646 * 8;
constexpr std::size_t kWoz1BitCountAt = 6648;
constexpr std::size_t kWoz2EntrySize = 8;
constexpr std::size_t kWozBlock = 512;

// Builds the reflected CRC-32 table (polynomial 0xEDB88320) at compile time.
constexpr std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = make_crc_table();

uint32_t le16(const uint8_t *p) { return p[0] | p[1] << 8; }
// The top byte is widened before it is shifted, so a byte of 0x80 or more cannot overflow int.
uint32_t le32(const uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The pointers point into the caller's buffer. A later chunk with the same name replaces an
// earlier one, and FLUX is only noted as present.
struct Chunks {
    const uint8_t *info = nullptr, *tmap = nullptr, *trks = nullptr;
    std::size_t info_size = 0, tmap_size = 0, trks_size = 0;
    bool flux = false;
};

bool refuse(Refusal &why, const char *text) {
    std::snprintf(why.text, sizeof why.text, "%s", text);
    return false;
}

bool find_chunks(const uint8_t *bytes, std::size_t size, Chunks &chunks, Refusal &why) {
    std::size_t at = kHeaderSize;
    while (at < size) {
        // Each chunk has a 4-byte name and a 4-byte little-endian length. Because at least 8 bytes
        // remain here, the subtraction below cannot wrap.
        if (size - at < kChunkHeader)
            return refuse(why, "is truncated: it ends inside a chunk header");
        const uint8_t *id = bytes + at;
        std::size_t length = le32(bytes + at + 4);
        const uint8_t *data = bytes + at + kChunkHeader;
        // The test is written as a subtraction rather than at + length, so a huge length cannot
        // overflow past the check.
        if (length > size - at - kChunkHeader) {
            // The name goes into a one-line message: only its printable letters.
            char name[5] = {};
            for (int i = 0; i < 4; ++i)
                name[i] = id[i] >= 0x20 && id[i] < 0x7F ? static_cast<char>(id[i]) : '?';
            std::snprintf(why.text, sizeof why.text,
                          "is truncated: its %s chunk runs past the end of the file", name);
            return false;
        }
        if (std::memcmp(id, "INFO", 4) == 0) chunks.info = data, chunks.info_size = length;
        if (std::memcmp(id, "TMAP", 4) == 0) chunks.tmap = data, chunks.tmap_size = length;
        if (std::memcmp(id, "TRKS", 4) == 0) chunks.trks = data, chunks.trks_size = length;
        if (std::memcmp(id, "FLUX", 4) == 0) chunks.flux = true;
        // Since length never exceeds what remains, at stops exactly at size. Chunks with other
        // names are skipped.
        at += kChunkHeader + length;
    }
    // INFO must have all 60 bytes and TMAP one byte per quarter-track position. TRKS may be any
    // length here, and each track reader checks it.
    if (!chunks.info || chunks.info_size < kInfoSize)
        return refuse(why, "is damaged: it has no INFO chunk");
    if (!chunks.tmap || chunks.tmap_size < kQuarterTracks)
        return refuse(why, "is damaged: it has no TMAP chunk");
    if (!chunks.trks) return refuse(why, "is damaged: it has no TRKS chunk");
    return true;
}

bool bad_track(Refusal &why, int quarter, const char *what) {
    std::snprintf(why.text, sizeof why.text, "is damaged: the track at quarter track %d %s",
                  quarter, what);
    return false;
}

// WOZ1: TRKS is a row of 6,656-byte records, one per track index.
bool read_woz1_tracks(const uint8_t *bytes, const Chunks &chunks, ImageLayout &layout,
                      Refusal &why) {
    // Only whole records count: a TRKS of 232960 bytes gives 35, and a partial trailing record is
    // ignored.
    std::size_t records = chunks.trks_size / kWoz1TrackRecord;
    for (int q = 0; q < kQuarterTracks; ++q) {
        int index = layout.quarter_track[q];
        if (index == kNoTrack) continue;
        // TRKS may hold more records than the 160 tracks a layout has room for.
        if (index >= kQuarterTracks || static_cast<std::size_t>(index) >= records)
            return bad_track(why, q, "is missing from TRKS");
        const uint8_t *record = chunks.trks + index * kWoz1TrackRecord;
        uint32_t bits = le16(record + kWoz1BitCountAt);
        if (bits == 0 || bits > kWoz1TrackBits)
            return bad_track(why, q, "has an impossible bit count");
        // Entries are indexed by track, not by quarter track, so quarter tracks sharing a track
        // write the same entry. The offset is measured from the start of the file.
        layout.bit_tracks[index] = {static_cast<uint32_t>(record - bytes), bits};
    }
    return true;
}

// WOZ2: TRKS starts with 160 entries naming each track's 512-byte blocks.
bool read_woz2_tracks(const uint8_t *bytes, std::size_t size, const Chunks &chunks,
                      ImageLayout &layout, Refusal &why) {
    (void)bytes;
    // All 160 entries of 8 bytes, 1280 bytes in total, must be present before any entry is read.
    if (chunks.trks_size < kQuarterTracks * kWoz2EntrySize)
        return refuse(why, "is truncated: its TRKS chunk is short");
    for (int q = 0; q < kQuarterTracks; ++q) {
        int index = layout.quarter_track[q];
        if (index == kNoTrack) continue;
        if (index >= kQuarterTracks) return bad_track(why, q, "is missing from TRKS");
        const uint8_t *entry = chunks.trks + index * kWoz2EntrySize;
        // Each entry holds a starting block (16 bits), a block count (16 bits) and a bit count (32
        // bits). Block 0 holds the header, so a zero start or count means the track is absent.
        std::size_t first_block = le16(entry), blocks = le16(entry + 2);
        uint32_t bits = le32(entry + 4);
        if (first_block == 0 || blocks == 0) return bad_track(why, q, "is missing from TRKS");
        // For example, start 3 with 13 blocks needs the file to reach 16 × 512 = 8192 bytes.
        if ((first_block + blocks) * kWozBlock > size)
            return bad_track(why, q, "runs past the end of the file");
        // Thirteen blocks hold at most 13 × 512 × 8 = 53248 bits.
        if (bits == 0 || bits > blocks * kWozBlock * 8)
            return bad_track(why, q, "has an impossible bit count");
        layout.bit_tracks[index] = {static_cast<uint32_t>(first_block * kWozBlock), bits};
    }
    return true;
}

}  // namespace

// Starts from all ones and inverts the result at the end, as CRC-32 does.
uint32_t woz_crc32(const uint8_t *bytes, std::size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool read_woz_image(const uint8_t *bytes, std::size_t size, ImageLayout &layout, Refusal &why) {
    static constexpr uint8_t kSignature[4] = {0xFF, 0x0A, 0x0D, 0x0A};
    if (size < kHeaderSize) return refuse(why, "is too short for a WOZ image");
    bool woz1 = std::memcmp(bytes, "WOZ1", 4) == 0, woz2 = std::memcmp(bytes, "WOZ2", 4) == 0;
    if (!woz1 && !woz2) return refuse(why, "is no WOZ image: it does not start with WOZ1 or WOZ2");
    // These four bytes change when line endings are converted, which is why the message names a
    // text-mode transfer.
    if (std::memcmp(bytes + 4, kSignature, 4) != 0)
        return refuse(why, "is damaged: its header bytes were changed (a text-mode transfer?)");
    uint32_t stored_crc = le32(bytes + kWozCrcAt);
    // A stored CRC of 0 skips the check.
    if (stored_crc != 0 && stored_crc != woz_crc32(bytes + kWozCrcFrom, size - kWozCrcFrom))
        return refuse(why, "is damaged: its CRC does not match its contents");
    Chunks chunks;
    // The layout is untouched by every refusal up to the memset below. After that, a track refusal
    // leaves it partly filled.
    if (!find_chunks(bytes, size, chunks, why)) return false;

    const uint8_t *info = chunks.info;
    // Disk type 1 is a 5.25-inch disk and 2 a 3.5-inch disk.
    if (info[1] == 2)
        return refuse(why, "is a 3.5-inch disk; the Disk ][ drives take 5.25-inch disks");
    if (info[1] != 1) return refuse(why, "is damaged: its INFO chunk names no known disk type");
    constexpr int kFluxBlockAt = 46;
    // Flux data is shown either by a FLUX chunk or, from INFO version 3, by a nonzero flux block
    // number.
    if (chunks.flux || (info[0] >= 3 && le16(info + kFluxBlockAt) != 0))
        return refuse(why, "holds FLUX tracks (flux timings), which these drives do not read");

    std::memset(&layout, 0, sizeof layout);
    layout.kind = ImageKind::Bits;
    layout.woz_version = woz1 ? 1 : 2;
    layout.locked = info[2] == 1;
    layout.bit_timing = kStandardBitTiming;
    constexpr int kBitTimingAt = 39;
    // Only WOZ2 with INFO version 2 or later stores a bit timing. A zero there keeps the standard
    // timing.
    if (woz2 && info[0] >= 2 && info[kBitTimingAt] != 0) layout.bit_timing = info[kBitTimingAt];
    layout.data_length = static_cast<uint32_t>(size);
    // The track readers walk quarter_track, so TMAP must be copied before them.
    std::memcpy(layout.quarter_track, chunks.tmap, kQuarterTracks);
    return woz1 ? read_woz1_tracks(bytes, chunks, layout, why)
                : read_woz2_tracks(bytes, size, chunks, layout, why);
}

}  // namespace spindle
