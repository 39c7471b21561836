/*
 * Keys typed ahead of the program, in the order they were typed.
 *
 * A key reaches the latch only once the program has taken the one before
 * (cleared the strobe at $C010), however long that takes, so pasted text
 * arrives whole while the program is busy (a screen scroll takes about a
 * frame). Each key carries the apple keys that were held with it; they are
 * set when the key reaches the latch.
 *
 * How a console uses it: typed_keys_push each key (while not full), and once
 * per ttyloop, while the latch has no key waiting, latch the front key and
 * typed_keys_pop it.
 */
#pragma once

#include <cstdint>

namespace console {

struct TypedKey {
    int16_t value;       // the console's key value; its own marker for "only the apple keys change"
    uint8_t open_apple;  // $80 or $00
    uint8_t solid_apple;
};

struct TypedKeys {
    // More than a pasted screenful; beyond it keys wait where they came from.
    static constexpr int kCapacity = 4096;
    TypedKey keys[kCapacity];
    int first;
    int count;
};

inline bool typed_keys_full(const TypedKeys &q) { return q.count == TypedKeys::kCapacity; }

inline void typed_keys_push(TypedKeys &q, const TypedKey &key) {
    q.keys[(q.first + q.count) % TypedKeys::kCapacity] = key;
    ++q.count;
}

inline const TypedKey *typed_keys_front(const TypedKeys &q) {
    return q.count ? &q.keys[q.first] : nullptr;
}

inline void typed_keys_pop(TypedKeys &q) {
    q.first = (q.first + 1) % TypedKeys::kCapacity;
    --q.count;
}

}  // namespace console
