// Mass storage card: registers in the slot's I/O range, commands that move a
// whole 512-byte block through the host's memwrite/memread at once, and the
// slot ROM that boots from unit 0 and drives the card for ProDOS.
#include "mass_storage.h"

#include "cistern_slot_rom.h"

using namespace cistern;

TESSARY_MODULE_INFO("SLOT", "Mass Storage Interface", "massstor", "0.03",
                    "Copyright (C) 2026 The Tessary developers\n"
                    "ProDOS block device on hard-disk image files");

const char *massstor_preload_name = "";
uint16_t massstor_preload_size = 0;
uint8_t *massstor_preload_ptr = nullptr;

static_assert(sizeof kMassStorageSlotRom == 256, "the slot ROM is one page");

namespace cistern {
MassStorageCard card;
}

namespace {

enum Register {
    kCommand = 0,
    kUnit = 1,
    kBufferLow = 2,
    kBufferHigh = 3,
    kBlockLow = 4,
    kBlockHigh = 5,
    kScratch = 6,
    kError = 7,
};

enum Command { kStatus = 0, kRead = 1, kWrite = 2, kFormat = 3 };

// A program may write any byte to the unit register; only 0-3 name a unit.
StorageUnit *selected_unit() { return card.unit < kUnitCount ? &card.units[card.unit] : nullptr; }

uint16_t buffer_byte_address(int i) { return static_cast<uint16_t>(card.buffer_address + i); }

void copy_buffer_to_memory(StorageUnit &unit) {
    for (int i = 0; i < kBlockSize; ++i) card.host_memwrite(buffer_byte_address(i), unit.buffer[i]);
}

void copy_memory_to_buffer(StorageUnit &unit) {
    for (int i = 0; i < kBlockSize; ++i)
        unit.buffer[i] = static_cast<uint8_t>(card.host_memread(buffer_byte_address(i)));
}

// A READ into the card's own registers would, through the host's bus, write
// a command while this one runs; the card ignores register writes during a
// transfer and answers the command with an I/O error instead.
uint8_t transfer(void (*move)(StorageUnit &), StorageUnit &unit) {
    card.transferring = true;
    card.reentered = false;
    move(unit);
    card.transferring = false;
    return card.reentered ? kIoError : kNoError;
}

void run_command(int command) {
    StorageUnit *unit = selected_unit();
    if (command > kFormat) return;
    if (unit == nullptr) {
        card.error = kNoDevice;
        return;
    }
    bool have_dma = card.host_memwrite != nullptr && card.host_memread != nullptr;
    if (command != kStatus) {
        unit->accessed = true;
        unit->last_wrote = command != kRead;
        unit->last_block = unit->block;
        unit->last_access = card.now;
    }
    switch (command) {
    case kStatus: {
        uint16_t blocks = 0;
        card.error = status_blocks(*unit, &blocks);
        if (card.error == kNoError) unit->block = blocks;
        break;
    }
    case kRead:
        card.error = read_block(*unit);
        if (card.error != kNoError) break;
        card.error = have_dma ? transfer(copy_buffer_to_memory, *unit) : kIoError;
        break;
    case kWrite:
        if (!have_dma) {
            card.error = kIoError;
            break;
        }
        card.error = transfer(copy_memory_to_buffer, *unit);
        if (card.error == kNoError) card.error = write_block(*unit);
        break;
    case kFormat: card.error = format_unit(*unit); break;
    }
}

}  // namespace

// The same library named in two slots is one card with two windows on it:
// the first init opens the units, the last deinit closes them, and nothing
// in between closes or deletes anything.
TESSARY_EXPORT int massstor_init(void) {
    if (card.slots++ > 0) return TESSARY_WANTS_DMA;
    card.unit = 0;
    card.buffer_address = 0;
    card.scratch = 0;
    card.error = kNoError;
    card.transferring = false;
    load_unit_names();
    for (int i = 0; i < kUnitCount; ++i) {
        card.units[i].block = 0;
        open_unit(card.units[i], unit_key(i));
    }
    return TESSARY_WANTS_DMA;
}

TESSARY_EXPORT int massstor_dmainit(tessary_memwrite_fn memwrite, tessary_memread_fn memread) {
    card.host_memwrite = memwrite;
    card.host_memread = memread;
    return TESSARY_OK;
}

TESSARY_EXPORT int massstor_deinit(void) {
    if (card.slots > 0 && --card.slots > 0) return TESSARY_OK;
    for (StorageUnit &unit : card.units) close_unit(unit);
    save_unit_names();
    return TESSARY_OK;
}

// Registers, buffers and files all survive a machine reset.
TESSARY_EXPORT int massstor_reset(void) { return TESSARY_OK; }
// The cycle count, for the drive lights.
TESSARY_EXPORT int massstor_loop(uint32_t cycles) {
    card.now = cycles;
    return TESSARY_OK;
}
TESSARY_EXPORT int massstor_config(void) { return TESSARY_OK; }

TESSARY_EXPORT int massstor_read16(int address) {
    const StorageUnit *unit = selected_unit();
    switch (address & 0x0F) {
    case kUnit: return card.unit;
    case kBufferLow: return card.buffer_address & 0xFF;
    case kBufferHigh: return card.buffer_address >> 8;
    case kBlockLow: return unit ? unit->block & 0xFF : 0;
    case kBlockHigh: return unit ? unit->block >> 8 : 0;
    case kScratch: return card.scratch;
    case kError: return card.error;
    default: return 0xFF;
    }
}

TESSARY_EXPORT int massstor_write16(int address, int value) {
    if (card.transferring) {
        card.reentered = true;
        return TESSARY_OK;
    }
    StorageUnit *unit = selected_unit();
    uint8_t byte = static_cast<uint8_t>(value);
    card.error = kNoError;
    switch (address & 0x0F) {
    case kCommand: run_command(byte); break;
    case kUnit: card.unit = byte; break;
    case kBufferLow: card.buffer_address = (card.buffer_address & 0xFF00) | byte; break;
    case kBufferHigh: card.buffer_address = (card.buffer_address & 0x00FF) | (byte << 8); break;
    case kBlockLow:
        if (unit) {
            unit->block = (unit->block & 0xFF00) | byte;
            unit->buffer_valid = false;
        }
        break;
    case kBlockHigh:
        if (unit) {
            unit->block = (unit->block & 0x00FF) | (byte << 8);
            unit->buffer_valid = false;
        }
        break;
    case kScratch: card.scratch = byte; break;
    default: break;
    }
    return TESSARY_OK;
}

TESSARY_EXPORT int massstor_read256(int address) { return kMassStorageSlotRom[address & 0xFF]; }
TESSARY_EXPORT int massstor_write256(int, int) { return TESSARY_OK; }
TESSARY_EXPORT int massstor_read2048(int) { return 0; }
TESSARY_EXPORT int massstor_write2048(int, int) { return TESSARY_OK; }
TESSARY_EXPORT int massstor_override_rd(int) { return -1; }
TESSARY_EXPORT int massstor_override_wr(int, int) { return -1; }

// Interface 2. The card never overrides, so the host need not ask it.
TESSARY_EXPORT int massstor_overrideranges(TessaryRange *, int) { return 0; }

TESSARY_EXPORT int massstor_drivestatus(int drive, TessaryDriveStatus *status) {
    if (drive < 1 || drive > 2 || !status) return TESSARY_FAIL;
    const StorageUnit &unit = card.units[drive - 1];
    bool active = unit.accessed && card.now - unit.last_access < kActiveCycles;
    status->present = unit.file >= 0;
    status->active = active;
    status->writing = active && unit.last_wrote;
    status->write_protected = unit.file >= 0 && unit.write_protected;
    status->position = unit.accessed ? unit.last_block : -1;
    return TESSARY_OK;
}

TESSARY_EXPORT int massstor_mount(int drive, const char *path) { return mount_unit(drive, path); }
TESSARY_EXPORT int massstor_statesize(void) { return state_size(); }
TESSARY_EXPORT int massstor_statesave(uint8_t *buffer, int size) {
    return save_state(buffer, size);
}
TESSARY_EXPORT int massstor_stateload(const uint8_t *buffer, int size) {
    return load_state(buffer, size);
}
