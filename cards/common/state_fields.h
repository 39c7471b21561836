// Counting, writing and reading a card's saved fields, so that one function
// naming the fields serves all three: fields in little-endian order, byte
// runs as they stand, names as a length of type `Length` and their bytes.
// A card calls its `fields(io, ...)` with a StateCounter, a StateWriter or a
// StateReader. Every card's state starts with the same header: four tag
// bytes and a little-endian version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace card_state {

constexpr int kStateHeaderSize = 6;

inline void write_state_header(uint8_t *buffer, const char (&tag)[4], uint16_t version) {
    std::memcpy(buffer, tag, sizeof tag);
    buffer[4] = static_cast<uint8_t>(version);
    buffer[5] = static_cast<uint8_t>(version >> 8);
}

// False for a null buffer, one too short for the header, another card's
// tag or another version.
inline bool state_header_matches(const uint8_t *buffer, int size, const char (&tag)[4],
                                 uint16_t version) {
    return buffer && size >= kStateHeaderSize && std::memcmp(buffer, tag, sizeof tag) == 0 &&
           (buffer[4] | buffer[5] << 8) == version;
}

template <class Length>
struct StateCounter {
    int size = 0;
    template <class T>
    void operator()(T &) {
        size += static_cast<int>(sizeof(T));
    }
    void bytes(uint8_t *, int n) { size += n; }
    void text(char *name) { size += static_cast<int>(sizeof(Length) + std::strlen(name)); }
};

template <class Length>
struct StateWriter {
    uint8_t *out;
    template <class T>
    void operator()(T &field) {
        uint64_t bits = static_cast<uint64_t>(field);
        for (size_t i = 0; i < sizeof(T); ++i) *out++ = static_cast<uint8_t>(bits >> (8 * i));
    }
    void bytes(uint8_t *data, int n) {
        std::memcpy(out, data, static_cast<size_t>(n));
        out += n;
    }
    void text(char *name) {
        Length length = static_cast<Length>(std::strlen(name));
        (*this)(length);
        bytes(reinterpret_cast<uint8_t *>(name), length);
    }
};

// Reads while the data lasts; `valid` turns false for running out, a flag
// other than 0 or 1, or a name too long for its buffer.
template <class Length>
struct StateReader {
    const uint8_t *in, *end;
    bool valid = true;
    bool take(size_t n) {
        if (static_cast<size_t>(end - in) < n) valid = false;
        return valid;
    }
    template <class T>
    void operator()(T &field) {
        if (!take(sizeof(T))) return;
        uint64_t bits = 0;
        for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint64_t>(*in++) << (8 * i);
        if constexpr (std::is_same_v<T, bool>) {
            valid = valid && bits <= 1;
            field = bits != 0;
        } else {
            field = static_cast<T>(bits);
        }
    }
    void bytes(uint8_t *data, int n) {
        if (!take(static_cast<size_t>(n))) return;
        std::memcpy(data, in, static_cast<size_t>(n));
        in += n;
    }
    template <size_t N>
    void text(char (&name)[N]) {
        Length length = 0;
        (*this)(length);
        if (length >= N) valid = false;
        if (!valid || !take(length)) return;
        std::memcpy(name, in, length);
        name[length] = '\0';
        in += length;
        // A name holds no NUL of its own.
        valid = std::strlen(name) == length;
    }
};

}  // namespace card_state
