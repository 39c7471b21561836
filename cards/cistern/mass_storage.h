// The mass storage card's exports, as the host binds them, and its state.
#pragma once

#include <sys/types.h>
#include <cstdint>

#include "tessary/plugin.h"

// Declared from the interface's function types: a definition with another
// signature does not compile.
TESSARY_SLOT_EXPORTS(massstor);
TESSARY_SLOT_EXPORT(massstor, dmainit);
TESSARY_SLOT_EXPORT(massstor, overrideranges);
TESSARY_SLOT_EXPORT(massstor, drivestatus);
TESSARY_SLOT_EXPORT(massstor, mount);
TESSARY_SLOT_EXPORT(massstor, statesize);
TESSARY_SLOT_EXPORT(massstor, statesave);
TESSARY_SLOT_EXPORT(massstor, stateload);

namespace cistern {

inline constexpr int kUnitCount = 4;
inline constexpr int kBlockSize = 512;
inline constexpr int kNameMax = 79;  // characters of a unit's image name
inline constexpr int kMaxBlocks = 65535;

// Results in register 7, as ProDOS knows them.
inline constexpr uint8_t kNoError = 0x00;
inline constexpr uint8_t kIoError = 0x27;
inline constexpr uint8_t kNoDevice = 0x28;
inline constexpr uint8_t kWriteProtected = 0x2B;

struct StorageUnit {
    char image_name[kNameMax + 1];
    bool name_refused;     // configured name did not fit: keep the user's text
    int file = -1;         // descriptor, -1 when the unit has no image
    int64_t size;          // image bytes when opened; FORMAT sets the full size
    int64_t data_offset;   // file offset of block 0 (a 2IMG header comes first)
    bool fixed_length;     // 2IMG: the data ends at `size`; blocks past it are not ours
    bool read_only;        // the file could only be opened for reading
    bool write_protected;  // read-only file or a locked 2IMG image
    dev_t device;          // the very file opened, for the delete-empty rule
    ino_t inode;
    uint16_t block;  // block register while this unit is selected
    uint8_t buffer[kBlockSize];
    bool buffer_valid;     // buffer holds `block`, read from the file
    bool received_writes;  // a WRITE or FORMAT reached the file: never delete it
    long failures;         // failed transfers since opened; the first is reported
    // For the drive light: the last READ, WRITE or FORMAT of this unit.
    bool accessed;
    bool last_wrote;
    uint16_t last_block;
    uint32_t last_access;  // the machine's cycle count then
};

struct MassStorageCard {
    uint8_t unit;
    uint16_t buffer_address;
    uint8_t scratch;
    uint8_t error;
    StorageUnit units[kUnitCount];
    tessary_memwrite_fn host_memwrite;
    tessary_memread_fn host_memread;
    int slots;          // slots this library was started in (init minus deinit)
    bool transferring;  // a command is moving its block through the bus
    bool reentered;     // ...and the bus brought a register write back to us
    uint32_t now;       // the machine's cycle count at the host's last step
};

// A light stays on for a frame after the unit's last transfer.
inline constexpr uint32_t kActiveCycles = 262 * 65;

extern MassStorageCard card;

// image_layout.cpp: where the blocks of an image file lie.
struct ImageLayout {
    int64_t data_offset;
    int64_t data_length;
    bool fixed_length;
    bool locked;
};
// Raw block images (.hdv, .po, any other name) are blocks from offset 0 to
// the end of the file; a 2IMG image (.2mg) is laid out by its header. Returns
// null, or why the file is refused.
const char *find_image_layout(int file, int64_t file_size, const char *name, ImageLayout *layout);

// storage_unit.cpp: the file side of one unit. `key` names the unit in
// messages ("Drive1").
void open_unit(StorageUnit &unit, const char *key);
// Opens the unit's named image; null, or why it is refused (the unit then
// has no file).
const char *open_unit_image(StorageUnit &unit);
// Closes the file; deletes it when it is the very file opened, was empty
// then, is empty still and never received a block (and `may_delete`).
void close_unit(StorageUnit &unit, bool may_delete = true);
// Puts the image opened in `fresh` into `unit` in place of its own; the
// unit's registers stay.
void replace_unit_image(StorageUnit &unit, StorageUnit &fresh);

// unit_mount.cpp: an image put into drive 1 or 2 from outside; the unit
// keeps its image when the new one is refused.
int mount_unit(int drive, const char *path);
// unit_state.cpp: the card's save state.
int state_size();
int save_state(uint8_t *buffer, int size);
int load_state(const uint8_t *buffer, int size);
uint8_t status_blocks(const StorageUnit &unit, uint16_t *blocks);
uint8_t read_block(StorageUnit &unit);   // fills buffer unless buffer_valid
uint8_t write_block(StorageUnit &unit);  // writes buffer to `block`
uint8_t format_unit(StorageUnit &unit);

// settings.cpp: the "cistern" section of the configuration file.
void load_unit_names();
void save_unit_names();
const char *unit_key(int unit);  // "Drive1", "Drive2", or "" for units 2 and 3

}  // namespace cistern
