// The Disk ][ card's state: one static record holding the controller, the
// two drives, their image names and the card's ROM page.
#pragma once

#include <cstdint>
#include <cstdio>

namespace spindle {

inline constexpr int kDriveCount = 2;
inline constexpr int kSectorsPerTrack = 16;
inline constexpr int kSectorSize = 256;
inline constexpr int kHighestHalftrack = 140;
// 16 gap, 14 address field, 8 gap, 3 + 343 + 3 data field.
inline constexpr int kSectorNibbles = 387;
inline constexpr int kDataFieldNibbles = 343;
// Index of the last address-field nibble (second checksum nibble): once it
// has been read, a data field written next belongs to this sector.
inline constexpr int kAddressFieldRead = 26;
// Names hold at most 259 characters.
inline constexpr int kNameSize = 260;
inline constexpr int kConfigPathSize = 1024;
inline constexpr int kNoSector = -1;

// Where the nibbles written in write mode have got to: the collector looks
// for address and data fields in them as the disk would record them.
enum class WriteField : uint8_t {
    Gap,          // waiting for $D5
    PrologueD5,   // $D5 seen
    PrologueAA,   // $D5 $AA seen
    Address,      // collecting the 8 address-field nibbles
    Data,         // collecting the 343 data-field nibbles
    EpilogueDE,   // data complete, waiting for $DE
    EpilogueAA,   // $DE seen, waiting for $AA
};

struct WriteCollector {
    WriteField field;
    int count;
    uint8_t nibbles[kDataFieldNibbles];
};

struct DiskDrive {
    int32_t sector;    // image sector whose nibbles are handed out
    int32_t track;     // (halftrack + 1) / 2, recomputed when the head moves
    uint8_t nibbles[1024];  // 387 nibbles and a 0 end mark
    uint8_t *cursor;   // next nibble; null: no sector prepared
    FILE *image;       // null: empty drive
    uint32_t phases;   // bit p: stepper phase p on
    int32_t halftrack; // 0 .. 140
    bool write_protected;    // the image could only be opened for reading
    int32_t address_sector;  // image sector of the address field last read or written
};

struct DiskController {
    DiskDrive drives[kDriveCount];
    int32_t selected_drive;
    int32_t read_mode;       // Q7L: 1, Q7H: 0
    bool load_latch;         // Q6H: the latch loads (write) or senses write protect (read)
    WriteCollector written;  // nibbles written since write mode began
};

struct SpindleState {
    DiskController controller;
    char drive_names[kDriveCount][kNameSize];
    char config_path[kConfigPathSize];
    uint8_t boot_rom[256];
};

// The card's one state record.
extern SpindleState g_spindle;

inline DiskDrive &selected_drive() {
    return g_spindle.controller.drives[g_spindle.controller.selected_drive];
}

// soft_switches.cpp: the I/O page, address & $0F. `written` is the value of
// a CPU write, or -1 for a read.
int access_soft_switch(int offset, int written);

// head_stepping.cpp: after a phase change on `drive`.
void step_head(DiskDrive &drive);

// nibble_stream.cpp
int next_nibble(DiskDrive &drive);
void build_sector_nibbles(DiskDrive &drive);
void read_image_sector(DiskDrive &drive, int track, int image_sector, uint8_t out[kSectorSize]);

// disk_writes.cpp
void begin_writing();
void collect_written_nibble(uint8_t nibble);

// drive_images.cpp
// 0, or the errno of the failed open (the drive is then empty).
int open_drive_image(int drive);
void close_drive_image(int drive);

// drive_config.cpp
void read_drive_names();
void save_drive_names();

}  // namespace spindle
