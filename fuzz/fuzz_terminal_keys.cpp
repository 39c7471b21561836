// The terminal key decoder on arbitrary byte streams. The first two bytes
// pick how the rest is cut into reads; the stream is decoded three ways (one
// byte per read, reads of those sizes, reads as large as the decoder takes)
// and all three must give the same keys: a terminal read can end anywhere.
// Reading as the console does: feed at most the room left, take every key
// after each read, and let a full buffer of unfinished bytes expire (the
// console's escape wait), as at the end of the stream.
//
// The decoder keeps its bytes in an array inside its own record, where a
// read past the bytes held would stay unseen by AddressSanitizer; the unused
// part of the array is poisoned around every call, so such a read is caught.
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/terminal_keys.h"

namespace {

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "terminal keys: %s\n", what);
    std::abort();
}

bool same(const TerminalKey &a, const TerminalKey &b) {
    return a.character == b.character && a.virtual_key == b.virtual_key &&
           a.modifiers == b.modifiers;
}

// Poisons the bytes array from `held` on; unpoisons it all when `held` is the capacity.
void guard(TerminalKeyDecoder &d, int held) {
    ASAN_UNPOISON_MEMORY_REGION(d.bytes, sizeof d.bytes);
    if (held < TerminalKeyDecoder::kByteCapacity)
        ASAN_POISON_MEMORY_REGION(d.bytes + held, sizeof d.bytes - static_cast<std::size_t>(held));
}

void check_record(const TerminalKeyDecoder &d) {
    if (d.byte_count < 0 || d.byte_count > TerminalKeyDecoder::kByteCapacity)
        fail("byte count out of range");
    if (d.key_count < 0 || d.key_count > TerminalKeyDecoder::kKeyCapacity)
        fail("key count out of range");
    if (d.key_first < 0 || d.key_first >= TerminalKeyDecoder::kKeyCapacity)
        fail("first key out of range");
}

void take_keys(TerminalKeyDecoder &d, std::vector<TerminalKey> &keys) {
    for (;;) {
        TerminalKey peeked{}, taken{};
        guard(d, d.byte_count);
        bool waiting = terminal_keys_peek(d, peeked);
        guard(d, d.byte_count);
        bool got = terminal_keys_next(d, taken);
        check_record(d);
        if (waiting != got) fail("peek and next disagree on a waiting key");
        if (!got) break;
        if (!same(peeked, taken)) fail("peek showed another key than next took");
        keys.push_back(taken);
    }
    guard(d, TerminalKeyDecoder::kByteCapacity);
}

void expire(TerminalKeyDecoder &d, std::vector<TerminalKey> &keys) {
    guard(d, d.byte_count);
    terminal_keys_expire(d);
    check_record(d);
    if (d.byte_count != 0) fail("bytes left after expiry");
    take_keys(d, keys);
}

// Decodes `stream`, asking `next_read` how many bytes each read brings.
template <typename Reads>
std::vector<TerminalKey> decode(const uint8_t *stream, std::size_t size, Reads next_read) {
    auto decoder = std::make_unique<TerminalKeyDecoder>();
    TerminalKeyDecoder &d = *decoder;
    terminal_keys_reset(d);
    std::vector<TerminalKey> keys;
    std::size_t at = 0;
    while (at < size) {
        int room = terminal_keys_room(d);
        if (room <= 0) fail("no room after every key was taken");
        std::size_t want = next_read();
        int count = static_cast<int>(std::min({want, size - at, static_cast<std::size_t>(room)}));
        guard(d, d.byte_count + count);
        terminal_keys_feed(d, stream + at, count);
        check_record(d);
        at += static_cast<std::size_t>(count);
        take_keys(d, keys);
        if (terminal_keys_room(d) == 0) expire(d, keys);
    }
    expire(d, keys);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    uint32_t state = (data[0] << 8 | data[1]) + 1;
    const uint8_t *stream = data + 2;
    size -= 2;

    std::vector<TerminalKey> one_by_one = decode(stream, size, [] { return std::size_t{1}; });
    std::vector<TerminalKey> cut = decode(stream, size, [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return std::size_t{1} + state % 40;
    });
    std::vector<TerminalKey> whole =
        decode(stream, size, [] { return std::size_t{TerminalKeyDecoder::kByteCapacity}; });

    auto agree = [](const std::vector<TerminalKey> &a, const std::vector<TerminalKey> &b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i])) return false;
        return true;
    };
    if (!agree(one_by_one, whole) || !agree(cut, whole))
        fail("the keys depend on where the reads ended");
    return 0;
}
