// The card's save state: the registers, and for each unit the name of its
// image, its block register and block buffer, and what the drive light
// shows. Images are not saved: a restore opens them again by name, and
// refuses, leaving the card as it was, when one can no longer be opened.
// One function names the fields for counting, saving and loading alike.
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "cards/common/state_fields.h"
#include "mass_storage.h"

namespace cistern {

namespace {

constexpr char kTag[4] = {'B', 'L', 'O', 'K'};
constexpr uint16_t kVersion = 1;
constexpr int kHeaderSize = card_state::kStateHeaderSize;

struct SavedUnit {
    char name[kNameMax + 1];
    uint16_t block;
    uint8_t buffer[kBlockSize];
    bool buffer_valid, accessed, last_wrote;
    uint16_t last_block;
    uint32_t last_access;
};

struct SavedCard {
    uint8_t unit;
    uint16_t buffer_address;
    uint8_t scratch, error;
    uint32_t now;
    SavedUnit units[kUnitCount];
};

using Counter = card_state::StateCounter<uint8_t>;
using Writer = card_state::StateWriter<uint8_t>;
using Reader = card_state::StateReader<uint8_t>;

template <class Io>
void fields(Io &io, SavedCard &c) {
    io(c.unit), io(c.buffer_address), io(c.scratch), io(c.error), io(c.now);
    for (SavedUnit &u : c.units) {
        io.text(u.name);
        io(u.block);
        io.bytes(u.buffer, kBlockSize);
        io(u.buffer_valid), io(u.accessed), io(u.last_wrote), io(u.last_block), io(u.last_access);
    }
}

void capture(SavedCard &c) {
    std::memset(&c, 0, sizeof c);
    c.unit = card.unit;
    c.buffer_address = card.buffer_address;
    c.scratch = card.scratch;
    c.error = card.error;
    c.now = card.now;
    for (int i = 0; i < kUnitCount; ++i) {
        const StorageUnit &unit = card.units[i];
        SavedUnit &u = c.units[i];
        // A unit without an image keeps its name for the settings only.
        if (unit.file >= 0) std::memcpy(u.name, unit.image_name, sizeof u.name);
        u.block = unit.block;
        std::memcpy(u.buffer, unit.buffer, kBlockSize);
        u.buffer_valid = unit.buffer_valid;
        u.accessed = unit.accessed;
        u.last_wrote = unit.last_wrote;
        u.last_block = unit.last_block;
        u.last_access = unit.last_access;
    }
}

// A unit keeps its image when the state names the same one (or none for
// none); the others are opened here, all of them or none.
bool open_saved_images(const SavedCard &c, StorageUnit fresh[kUnitCount], bool keep[kUnitCount]) {
    for (int i = 0; i < kUnitCount; ++i) {
        const StorageUnit &unit = card.units[i];
        const char *name = c.units[i].name;
        keep[i] = unit.file >= 0 ? std::strcmp(name, unit.image_name) == 0 : name[0] == '\0';
        fresh[i] = StorageUnit{};
        fresh[i].file = -1;
        if (keep[i] || name[0] == '\0') continue;
        std::memcpy(fresh[i].image_name, name, sizeof fresh[i].image_name);
        if (const char *why = open_unit_image(fresh[i])) {
            std::fprintf(stderr, "cistern: the saved state is not restored: %s: %s: %s\n",
                         *unit_key(i) ? unit_key(i) : "a mirrored unit", name, why);
            for (int j = 0; j < i; ++j) close_unit(fresh[j], false);
            return false;
        }
    }
    return true;
}

}  // namespace

int state_size() {
    static SavedCard c;
    capture(c);
    Counter counter;
    fields(counter, c);
    return kHeaderSize + counter.size;
}

int save_state(uint8_t *buffer, int size) {
    if (!buffer || size != state_size()) return TESSARY_FAIL;
    card_state::write_state_header(buffer, kTag, kVersion);
    static SavedCard c;
    capture(c);
    Writer writer{buffer + kHeaderSize};
    fields(writer, c);
    return TESSARY_OK;
}

int load_state(const uint8_t *buffer, int size) {
    if (!card_state::state_header_matches(buffer, size, kTag, kVersion)) return TESSARY_FAIL;
    static SavedCard c;
    std::memset(&c, 0, sizeof c);
    Reader reader{buffer + kHeaderSize, buffer + size};
    fields(reader, c);
    if (!reader.valid || reader.in != reader.end) return TESSARY_FAIL;
    static StorageUnit fresh[kUnitCount];
    bool keep[kUnitCount];
    if (!open_saved_images(c, fresh, keep)) return TESSARY_FAIL;
    card.unit = c.unit;
    card.buffer_address = c.buffer_address;
    card.scratch = c.scratch;
    card.error = c.error;
    card.now = c.now;
    for (int i = 0; i < kUnitCount; ++i) {
        StorageUnit &unit = card.units[i];
        const SavedUnit &u = c.units[i];
        if (!keep[i]) {
            if (u.name[0] != '\0') {
                replace_unit_image(unit, fresh[i]);
            } else {
                close_unit(unit);
                unit.image_name[0] = '\0';
                unit.name_refused = false;
            }
        }
        unit.block = u.block;
        std::memcpy(unit.buffer, u.buffer, kBlockSize);
        unit.buffer_valid = u.buffer_valid;
        unit.accessed = u.accessed;
        unit.last_wrote = u.last_wrote;
        unit.last_block = u.last_block;
        unit.last_access = u.last_access;
    }
    return TESSARY_OK;
}

}  // namespace cistern
