// Test images in every format the card reads, all made here from one
// DOS-order pattern image, and readers that take a file of any format back
// to DOS-order sectors: what the tests expect is written independently of
// the card's own code.
#pragma once

#include <cstring>
#include <set>
#include <string>

#include "disk_decoder.h"
#include "temp_dir_fixture.h"

namespace spindle_test {

inline constexpr int kProdosSectorOf[16] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
inline constexpr int kNibTrack = 6656;

// Reference CRC-32, one bit at a time (zlib's crc32).
inline uint32_t crc32_of(const uint8_t *bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline void put16(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
inline void put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    put16(v, at, x & 0xFFFF);
    put16(v, at + 2, x >> 16);
}
inline uint32_t get32(const std::vector<uint8_t> &v, size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}

// ---- Sector orders -------------------------------------------------------

// The same disk in ProDOS order: physical sector P of each track moves from
// DOS logical slot to ProDOS logical slot.
inline std::vector<uint8_t> prodos_order(const std::vector<uint8_t> &dos) {
    std::vector<uint8_t> po(dos.size());
    for (size_t t = 0; t < dos.size() / 4096; ++t)
        for (int p = 0; p < 16; ++p)
            std::memcpy(&po[t * 4096 + kProdosSectorOf[p] * 256],
                        &dos[t * 4096 + kDosSectorOf[p] * 256], 256);
    return po;
}

inline std::vector<uint8_t> dos_order(const std::vector<uint8_t> &po) {
    std::vector<uint8_t> dos(po.size());
    for (size_t t = 0; t < po.size() / 4096; ++t)
        for (int p = 0; p < 16; ++p)
            std::memcpy(&dos[t * 4096 + kDosSectorOf[p] * 256],
                        &po[t * 4096 + kProdosSectorOf[p] * 256], 256);
    return dos;
}

// ---- Tracks as nibbles ---------------------------------------------------

struct Cell {
    uint8_t nibble;
    bool sync;  // a 10-bit self-sync $FF
};

// One track as a 16-sector disk carries it: a gap, then the sectors in
// physical order, each address field, a short gap, data field, a gap.
inline std::vector<Cell> track_cells(const std::vector<uint8_t> &dos, int track,
                                     int lead_syncs = 48) {
    std::vector<Cell> cells;
    auto syncs = [&](int n) {
        for (int i = 0; i < n; ++i) cells.push_back({0xFF, true});
    };
    auto put = [&](std::initializer_list<int> nibbles) {
        for (int n : nibbles) cells.push_back({static_cast<uint8_t>(n), false});
    };
    syncs(lead_syncs);
    for (int p = 0; p < 16; ++p) {
        put({0xD5, 0xAA, 0x96});
        for (int v : {254, track, p, 254 ^ track ^ p}) put({(v >> 1) | 0xAA, v | 0xAA});
        put({0xDE, 0xAA, 0xEB});
        syncs(6);
        put({0xD5, 0xAA, 0xAD});
        std::array<uint8_t, 256> data{};
        std::memcpy(data.data(), &dos[(track * 16 + kDosSectorOf[p]) * 256], 256);
        for (uint8_t n : encode_data_field(data)) put({n});
        put({0xDE, 0xAA, 0xEB});
        syncs(20);
    }
    return cells;
}

inline std::vector<uint8_t> nib_image(const std::vector<uint8_t> &dos) {
    int tracks = static_cast<int>(dos.size() / 4096);
    std::vector<uint8_t> nib(static_cast<size_t>(tracks) * kNibTrack, 0xFF);
    for (int t = 0; t < tracks; ++t) {
        std::vector<Cell> cells = track_cells(dos, t);
        for (size_t i = 0; i < cells.size(); ++i) nib[t * kNibTrack + i] = cells[i].nibble;
    }
    return nib;
}

// ---- WOZ -----------------------------------------------------------------

struct BitTrackData {
    std::vector<uint8_t> bytes;  // most significant bit first
    uint32_t bits = 0;
};

inline void append_bits(BitTrackData &track, uint32_t value, int count) {
    for (int b = count - 1; b >= 0; --b) {
        if (track.bits % 8 == 0) track.bytes.push_back(0);
        if (b < 32 && ((value >> b) & 1))
            track.bytes.back() |= static_cast<uint8_t>(0x80 >> (track.bits % 8));
        ++track.bits;
    }
}

// Each track's lead gap differs by a sync byte or two, so most bit counts
// are no multiple of 8; and the track is turned so that its seam (last bit,
// then first) falls inside the data field of physical sector 0.
inline BitTrackData bit_track(const std::vector<uint8_t> &dos, int track) {
    BitTrackData straight;
    for (const Cell &c : track_cells(dos, track, 40 + track % 3))
        append_bits(straight, c.nibble << (c.sync ? 2 : 0), c.sync ? 10 : 8);
    constexpr uint32_t kTurn = 700;  // lead gap, address field, gap, prologue: about 600 bits
    BitTrackData turned;
    for (uint32_t i = 0; i < straight.bits; ++i) {
        uint32_t at = (i + kTurn) % straight.bits;
        append_bits(turned, (straight.bytes[at >> 3] >> (7 - (at & 7))) & 1, 1);
    }
    return turned;
}

struct WozOptions {
    int version = 2;
    bool write_protected = false;
    int disk_type = 1;
    std::set<int> missing_tracks;  // whole tracks with $FF in every TMAP entry
    bool flux = false;
};

// A WOZ file from whole tracks: track t at quarter tracks 4t - 1 .. 4t + 1.
inline std::vector<uint8_t> woz_from_tracks(const std::vector<BitTrackData> &tracks,
                                            const WozOptions &o = {}) {
    std::vector<uint8_t> file(256, 0);
    std::memcpy(&file[0], o.version == 1 ? "WOZ1" : "WOZ2", 4);
    file[4] = 0xFF, file[5] = 0x0A, file[6] = 0x0D, file[7] = 0x0A;
    std::memcpy(&file[12], "INFO", 4);
    put32(file, 16, 60);
    file[20] = o.flux ? 3 : o.version == 1 ? 1 : 2;
    file[21] = static_cast<uint8_t>(o.disk_type);
    file[22] = o.write_protected ? 1 : 0;
    std::memset(&file[25], ' ', 32);
    std::memcpy(&file[25], "Tessary tests", 13);
    if (o.version == 2) {
        file[20 + 37] = 1;
        file[20 + 38] = 1;
        file[20 + 39] = 32;
        put16(file, 20 + 44, 13);
    }
    std::memcpy(&file[80], "TMAP", 4);
    put32(file, 84, 160);
    std::memset(&file[88], 0xFF, 160);
    for (int t = 0; t < static_cast<int>(tracks.size()); ++t) {
        if (o.missing_tracks.count(t)) continue;
        for (int q = 4 * t - 1; q <= 4 * t + 1; ++q)
            if (q >= 0 && q < 160) file[88 + q] = static_cast<uint8_t>(t);
    }
    std::memcpy(&file[248], "TRKS", 4);
    if (o.version == 1) {
        for (const BitTrackData &t : tracks) {
            std::vector<uint8_t> record(6656, 0);
            std::memcpy(record.data(), t.bytes.data(), t.bytes.size());
            put16(record, 6646, static_cast<uint32_t>(t.bytes.size()));
            put16(record, 6648, t.bits);
            put16(record, 6650, 0xFFFF);
            file.insert(file.end(), record.begin(), record.end());
        }
    } else {
        file.resize(256 + 1280, 0);
        file.resize(1536, 0);  // track data starts at block 3
        for (size_t i = 0; i < tracks.size(); ++i) {
            size_t blocks = (tracks[i].bytes.size() + 511) / 512;
            put16(file, 256 + i * 8, static_cast<uint32_t>(file.size() / 512));
            put16(file, 256 + i * 8 + 2, static_cast<uint32_t>(blocks));
            put32(file, 256 + i * 8 + 4, tracks[i].bits);
            std::vector<uint8_t> padded = tracks[i].bytes;
            padded.resize(blocks * 512, 0);
            file.insert(file.end(), padded.begin(), padded.end());
        }
    }
    put32(file, 252, static_cast<uint32_t>(file.size() - 256));
    if (o.flux) {
        put16(file, 20 + 46, 3);  // INFO: a FLUX chunk is there
        const uint8_t chunk[8 + 160] = {'F', 'L', 'U', 'X', 160};
        file.insert(file.end(), chunk, chunk + sizeof chunk);
    }
    put32(file, 8, crc32_of(&file[12], file.size() - 12));
    return file;
}

inline std::vector<uint8_t> woz_image(const std::vector<uint8_t> &dos, const WozOptions &o = {}) {
    std::vector<BitTrackData> tracks;
    for (int t = 0; t < static_cast<int>(dos.size() / 4096); ++t)
        tracks.push_back(bit_track(dos, t));
    return woz_from_tracks(tracks, o);
}

// ---- 2IMG ----------------------------------------------------------------

inline std::vector<uint8_t> two_mg_image(const std::vector<uint8_t> &data, int format,
                                         bool locked = false) {
    std::vector<uint8_t> file(64 + data.size(), 0);
    std::copy(data.begin(), data.end(), file.begin() + 64);
    std::memcpy(&file[0], "2IMG", 4);
    std::memcpy(&file[4], "TSRY", 4);
    put16(file, 8, 64);
    put16(file, 10, 1);
    put32(file, 12, static_cast<uint32_t>(format));
    put32(file, 16, locked ? 0x80000000u : 0);
    put32(file, 20, format == 1 ? static_cast<uint32_t>(data.size() / 512) : 0);
    put32(file, 24, 64);
    put32(file, 28, static_cast<uint32_t>(data.size()));
    return file;
}

// ---- Reading files back ---------------------------------------------------

// Two turns of a bit track through a data latch: a byte is complete when
// its top bit is set; zeros before a byte's first one are dropped.
inline std::vector<uint8_t> latch_nibbles(const uint8_t *bytes, uint32_t bits) {
    std::vector<uint8_t> out;
    int latch = 0;
    for (uint32_t i = 0; i < 2 * bits; ++i) {
        uint32_t at = i % bits;
        latch = (latch << 1) | ((bytes[at >> 3] >> (7 - (at & 7))) & 1);
        if (latch & 0x80) {
            out.push_back(static_cast<uint8_t>(latch));
            latch = 0;
        }
    }
    return out;
}

// The nibbles of `track` in a .nib or WOZ file, two turns' worth.
inline std::vector<uint8_t> file_track_nibbles(const std::vector<uint8_t> &file,
                                               const std::string &format, int track,
                                               size_t data_offset = 0) {
    if (format == "nib") {
        std::vector<uint8_t> one(file.begin() + data_offset + track * kNibTrack,
                                 file.begin() + data_offset + (track + 1) * kNibTrack);
        std::vector<uint8_t> two = one;
        two.insert(two.end(), one.begin(), one.end());
        return two;
    }
    int index = file[88 + 4 * track];
    if (index == 0xFF) return {};
    if (file[3] == '1') {
        const uint8_t *record = &file[256 + index * 6656];
        return latch_nibbles(record, record[6648] | record[6649] << 8);
    }
    size_t entry = 256 + index * 8;
    size_t block = file[entry] | file[entry + 1] << 8;
    return latch_nibbles(&file[block * 512], get32(file, entry + 4));
}

// Any image file back to a DOS-order image of `tracks` tracks: sectors that
// do not decode read as zeros.
inline std::vector<uint8_t> dos_image_of(const std::vector<uint8_t> &file,
                                         const std::string &format, int tracks = kTracks) {
    if (format == "dsk" || format == "do") return file;
    if (format == "po") return dos_order(file);
    if (format == "2mg") {
        std::vector<uint8_t> data(file.begin() + 64, file.end());
        uint32_t kind = get32(file, 12);
        if (kind == 0) return data;
        if (kind == 1) return dos_order(data);
        return dos_image_of(file, "nib-in-2mg", tracks);
    }
    std::vector<uint8_t> dos(static_cast<size_t>(tracks) * 4096, 0);
    bool in_2mg = format == "nib-in-2mg";
    for (int t = 0; t < tracks; ++t) {
        auto sectors =
            decode_stream(file_track_nibbles(file, in_2mg ? "nib" : format, t, in_2mg ? 64 : 0));
        for (auto &[p, s] : sectors)
            if (s.track == t)
                std::memcpy(&dos[(t * 16 + kDosSectorOf[p]) * 256], s.data.data(), 256);
    }
    return dos;
}

// The pattern image `seed` as a file of `format`.
inline std::vector<uint8_t> image_as(const std::string &format, int seed) {
    std::vector<uint8_t> dos = pattern_image(seed);
    if (format == "dsk" || format == "do") return dos;
    if (format == "po") return prodos_order(dos);
    if (format == "nib") return nib_image(dos);
    if (format == "woz") return woz_image(dos);
    if (format == "woz1") {
        WozOptions woz1;
        woz1.version = 1;
        return woz_image(dos, woz1);
    }
    if (format == "2mg") return two_mg_image(prodos_order(dos), 1);
    if (format == "2mg-dos") return two_mg_image(dos, 0);
    if (format == "2mg-nib") return two_mg_image(nib_image(dos), 2);
    return {};
}

// The file name extension for a format of image_as.
inline std::string extension_of(const std::string &format) {
    if (format == "woz1") return "woz";
    if (format.rfind("2mg", 0) == 0) return "2mg";
    return format;
}

// How dos_image_of reads a file made by image_as.
inline std::string reader_of(const std::string &format) {
    if (format == "woz1") return "woz";
    if (format.rfind("2mg", 0) == 0) return "2mg";
    return format;
}

}  // namespace spindle_test
