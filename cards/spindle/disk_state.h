// The Disk ][ card's state: one static record holding the controller, the
// two drives, their image names and the card's ROM page.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "disk_image.h"
#include "tessary/plugin.h"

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
    Gap,         // waiting for $D5
    PrologueD5,  // $D5 seen
    PrologueAA,  // $D5 $AA seen
    Address,     // collecting the 8 address-field nibbles
    Data,        // collecting the 343 data-field nibbles
    EpilogueDE,  // data complete, waiting for $DE
    EpilogueAA,  // $DE seen, waiting for $AA
};

struct WriteCollector {
    WriteField field;
    int count;
    uint8_t nibbles[kDataFieldNibbles];
};

// An image file as the drives use it: its whole contents in memory, read
// once when it is opened. Both drives naming the same file share one, so
// what one writes the other reads at once.
struct OpenImage {
    int fd;          // -1: the slot is free
    int users;       // drives holding it
    bool read_only;  // the file could only be opened for reading
    dev_t device;
    ino_t inode;
    std::size_t size;
    ImageLayout layout;
    uint32_t dirty_from, dirty_to;  // bytes changed since the file was last written
    int failed_writes;
    char name[kNameSize];
    uint8_t bytes[kLargestImage];
};

struct DiskDrive {
    int32_t sector;          // image sector whose nibbles are handed out
    int32_t track;           // (halftrack + 1) / 2, recomputed when the head moves
    uint8_t nibbles[1024];   // 387 nibbles and a 0 end mark
    uint8_t *cursor;         // next nibble; null: no sector prepared
    OpenImage *image;        // null: empty drive
    uint32_t phases;         // bit p: stepper phase p on
    int32_t halftrack;       // 0 .. 140
    bool write_protected;    // read-only file or an image locked by its maker
    int32_t address_sector;  // image sector of the address field last read or written
    // The track under the head; null when the image has none there.
    uint8_t *track_bytes;
    uint32_t track_length;  // Nibbles: nibbles; Bits: bits
    uint32_t track_offset;  // file offset of track_bytes
    uint32_t position;      // Nibbles, Bits: the next nibble or bit under the head
    uint8_t latch;     // Bits: the data latch as it shifts (as the program sees it, when timed)
    uint8_t zero_run;  // Bits: cells in a row without a flux transition
    // Bits on machine time (disk_timing.cpp): the disk turns under the head
    // while the motor runs, whether or not the program reads.
    bool turning;          // the bits below follow the clock
    uint8_t shifter;       // the bits of the nibble coming in
    uint8_t hold;          // cells a complete nibble stays in the latch
    uint64_t next_bit_at;  // clock (eighths of a cycle) when the next cell has passed
};

struct DiskController {
    DiskDrive drives[kDriveCount];
    int32_t selected_drive;
    int32_t read_mode;       // Q7L: 1, Q7H: 0
    bool load_latch;         // Q6H: the latch loads (write) or senses write protect (read)
    bool motor_on;           // $8 off, $9 on: the selected drive turns
    bool writing;            // nibbles were written since read mode was last chosen
    WriteCollector written;  // nibbles written since write mode began
};

// Two images in the drives, and room for two more while a restore or a
// mount opens its images before it lets the old ones go.
inline constexpr int kImageSlots = 2 * kDriveCount;

struct SpindleState {
    DiskController controller;
    OpenImage images[kImageSlots];
    uint32_t noise;  // the read amplifier's random pulses
    char drive_names[kDriveCount][kNameSize];
    // A configured name too long for its buffer: the drive stays empty and
    // the user's text stays in the configuration file.
    bool name_refused[kDriveCount];
    char config_path[kConfigPathSize];
    uint8_t boot_rom[256];
    // The host's services, when it offers them: bit images then turn with
    // the machine's cycle count.
    const TessaryHostServices *services;
    uint32_t last_cycles;  // the cycle count when the clock was last brought up
    uint64_t clock;        // machine time in eighths of a cycle (125 ns at 1 MHz)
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
// Finds the image's track under the head (after a step or a disk change).
void find_track(DiskDrive &drive);

// nibble_stream.cpp
int next_nibble(DiskDrive &drive);
void build_sector_nibbles(DiskDrive &drive);
void read_image_sector(DiskDrive &drive, int track, int image_sector, uint8_t out[kSectorSize]);

// bit_stream.cpp: tracks of nibble and bit images, and the noise a head
// reads where there is no track.
int next_track_nibble(DiskDrive &drive);
void write_track_nibble(DiskDrive &drive, uint8_t nibble, bool self_sync);
int noise_nibble();

// disk_writes.cpp
void begin_writing();
void collect_written_nibble(uint8_t nibble);
// Puts what the selected drive wrote into its file (leaving write mode).
void finish_writing();

// disk_timing.cpp
// Bit images turn with machine time when the host gives its cycle count.
bool follows_machine_time(const DiskDrive &drive);
// At each access of the card: brings the clock and the turning drive up to
// now, before the access acts.
void follow_machine_time();
// After the access: the drives that turn from now on start at this moment.
void settle_turning();
// `bits` cells were written from the head's place: they take their time.
void bits_written(DiskDrive &drive, int bits);
// The amplifier's random pulses (bit_stream.cpp).
bool random_pulse();
// One bit cell passing under the head (bit_stream.cpp).
bool take_track_bit(DiskDrive &drive);

// image_files.cpp
enum class OpenResult { Opened, NoName, Missing, Refused };
// Opens the drive's named image; on Missing or Refused the drive is empty
// and `why` ends the sentence that starts with the name.
OpenResult open_drive_image(int drive, Refusal &why);
void close_drive_image(int drive);
// The image of the file `name`: shared with a drive that holds it already,
// else opened and checked. The caller holds it until release_image.
OpenResult acquire_image(const char *name, OpenImage *&image, Refusal &why);
void release_image(OpenImage *image);
// Puts an acquired image into the drive, letting its old one go; the head
// stays where it is.
void insert_image(int drive, OpenImage *image);
// Writes changed bytes to the image file at once; false after a failure.
bool store_image_bytes(OpenImage &image, uint32_t offset, const uint8_t *data, uint32_t length);
// Marks bytes changed in memory, written by flush_image.
void mark_image_dirty(OpenImage &image, uint32_t from, uint32_t to);
void flush_image(OpenImage &image);

// drive_config.cpp
void read_drive_names();
void save_drive_names();

// drive_mount.cpp: an image put into a drive from outside the dialog; the
// drive keeps its disk when the image is refused.
int mount_image(int drive, const char *path);
// save_state.cpp
int state_size();
int save_state(uint8_t *buffer, int size);
int load_state(const uint8_t *buffer, int size);

}  // namespace spindle
