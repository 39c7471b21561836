// The mass storage card's exports, as the host binds them, and its state.
#pragma once

#include <cstdint>

#include "tessary/plugin.h"

TESSARY_EXPORT const char *massstor_preload_name;
TESSARY_EXPORT uint16_t massstor_preload_size;
TESSARY_EXPORT uint8_t *massstor_preload_ptr;

TESSARY_EXPORT int massstor_init(void);
TESSARY_EXPORT int massstor_dmainit(tessary_memwrite_fn memwrite, tessary_memread_fn memread);
TESSARY_EXPORT int massstor_deinit(void);
TESSARY_EXPORT int massstor_reset(void);
TESSARY_EXPORT int massstor_loop(uint32_t cycles);
TESSARY_EXPORT int massstor_config(void);
TESSARY_EXPORT int massstor_read16(int address);
TESSARY_EXPORT int massstor_write16(int address, int value);
TESSARY_EXPORT int massstor_read256(int address);
TESSARY_EXPORT int massstor_write256(int address, int value);
TESSARY_EXPORT int massstor_read2048(int offset);
TESSARY_EXPORT int massstor_write2048(int offset, int value);
TESSARY_EXPORT int massstor_override_rd(int address);
TESSARY_EXPORT int massstor_override_wr(int address, int value);

namespace cistern {

inline constexpr int kUnitCount = 4;
inline constexpr int kBlockSize = 512;
inline constexpr int kNameMax = 79;  // characters of a unit's image name
inline constexpr int kMaxBlocks = 65535;

// Results in register 7, as ProDOS knows them.
inline constexpr uint8_t kNoError = 0x00;
inline constexpr uint8_t kIoError = 0x27;
inline constexpr uint8_t kNoDevice = 0x28;

struct StorageUnit {
    char image_name[kNameMax + 1];
    bool name_refused;      // configured name did not fit: keep the user's text
    int file = -1;          // descriptor, -1 when the unit has no image
    int64_t size;           // bytes when opened; FORMAT sets the full size
    uint16_t block;         // block register while this unit is selected
    uint8_t buffer[kBlockSize];
    bool buffer_valid;      // buffer holds `block`, read from the file
    bool received_writes;   // a WRITE reached the file: never delete it
};

struct MassStorageCard {
    uint8_t unit;
    uint16_t buffer_address;
    uint8_t scratch;
    uint8_t error;
    StorageUnit units[kUnitCount];
    tessary_memwrite_fn host_memwrite;
    tessary_memread_fn host_memread;
};

extern MassStorageCard card;

// storage_unit.cpp: the file side of one unit.
void open_unit(StorageUnit &unit);
// Closes the file; deletes it when it is still an empty regular file that
// was empty when opened and never received a block.
void close_unit(StorageUnit &unit);
uint16_t status_blocks(const StorageUnit &unit);
uint8_t read_block(StorageUnit &unit);     // fills buffer unless buffer_valid
uint8_t write_block(StorageUnit &unit);    // writes buffer to `block`
uint8_t format_unit(StorageUnit &unit);

// settings.cpp: the "cistern" section of the configuration file.
void load_unit_names();
void save_unit_names();

}  // namespace cistern
