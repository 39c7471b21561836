// The card's save state: which image is in which drive (by name), where
// each head is and what it is in the middle of, the controller's switches
// and the clock bit images turn by. Images are not saved: a restore opens
// them again by name, and refuses, leaving the card as it was, when one can
// no longer be opened. One function names the fields for counting, saving
// and loading alike, so the three cannot drift apart.
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "cards/common/state_fields.h"
#include "disk_state.h"

namespace spindle {

namespace {

constexpr char kTag[4] = {'D', 'I', 'S', 'K'};
constexpr uint16_t kVersion = 1;
constexpr int kHeaderSize = card_state::kStateHeaderSize;
constexpr int kNibbleBytes = kSectorNibbles + 1;  // with the end mark
constexpr int kNoCursor = -1;

struct SavedDrive {
    char name[kNameSize];
    uint32_t phases;
    int32_t halftrack, track, sector;
    int16_t cursor;  // offset into nibbles, or kNoCursor
    uint8_t nibbles[kNibbleBytes];
    int32_t address_sector;
    uint32_t position;
    uint8_t latch, zero_run, shifter, hold;
    bool turning;
    uint64_t next_bit_at;
};

struct SavedCard {
    SavedDrive drives[kDriveCount];
    int32_t selected_drive, read_mode;
    bool load_latch, motor_on, writing;
    uint8_t write_field;
    int16_t write_count;
    uint8_t written[kDataFieldNibbles];
    uint32_t noise, last_cycles;
    uint64_t clock;
};

using Counter = card_state::StateCounter<uint16_t>;
using Writer = card_state::StateWriter<uint16_t>;
using Reader = card_state::StateReader<uint16_t>;

template <class Io>
void fields(Io &io, SavedDrive &d) {
    io.text(d.name);
    io(d.phases), io(d.halftrack), io(d.track), io(d.sector), io(d.cursor);
    io.bytes(d.nibbles, kNibbleBytes);
    io(d.address_sector), io(d.position);
    io(d.latch), io(d.zero_run), io(d.shifter), io(d.hold), io(d.turning), io(d.next_bit_at);
}

template <class Io>
void fields(Io &io, SavedCard &c) {
    for (SavedDrive &d : c.drives) fields(io, d);
    io(c.selected_drive), io(c.read_mode), io(c.load_latch), io(c.motor_on), io(c.writing);
    io(c.write_field), io(c.write_count);
    io.bytes(c.written, kDataFieldNibbles);
    io(c.noise), io(c.last_cycles), io(c.clock);
}

void capture(SavedCard &c) {
    std::memset(&c, 0, sizeof c);
    const DiskController &controller = g_spindle.controller;
    for (int i = 0; i < kDriveCount; ++i) {
        const DiskDrive &drive = controller.drives[i];
        SavedDrive &d = c.drives[i];
        // An empty drive keeps its name for the settings, not for a restore.
        if (drive.image) std::memcpy(d.name, g_spindle.drive_names[i], sizeof d.name);
        d.phases = drive.phases;
        d.halftrack = drive.halftrack;
        d.track = drive.track;
        d.sector = drive.sector;
        d.cursor = drive.cursor ? static_cast<int16_t>(drive.cursor - drive.nibbles) : kNoCursor;
        std::memcpy(d.nibbles, drive.nibbles, kNibbleBytes);
        d.address_sector = drive.address_sector;
        d.position = drive.position;
        d.latch = drive.latch;
        d.zero_run = drive.zero_run;
        d.shifter = drive.shifter;
        d.hold = drive.hold;
        d.turning = drive.turning;
        d.next_bit_at = drive.next_bit_at;
    }
    c.selected_drive = controller.selected_drive;
    c.read_mode = controller.read_mode;
    c.load_latch = controller.load_latch;
    c.motor_on = controller.motor_on;
    c.writing = controller.writing;
    c.write_field = static_cast<uint8_t>(controller.written.field);
    c.write_count = static_cast<int16_t>(controller.written.count);
    std::memcpy(c.written, controller.written.nibbles, kDataFieldNibbles);
    c.noise = g_spindle.noise;
    c.last_cycles = g_spindle.last_cycles;
    c.clock = g_spindle.clock;
}

// Values the card could never have reached would break its invariants.
bool possible(const SavedCard &c) {
    for (const SavedDrive &d : c.drives) {
        if (d.phases > 0xF || d.halftrack < 0 || d.halftrack > kHighestHalftrack) return false;
        if (d.track != (d.halftrack + 1) / 2 || d.sector < 0 || d.sector >= kSectorsPerTrack)
            return false;
        if (d.cursor < kNoCursor || d.cursor > kSectorNibbles) return false;
        if (d.cursor != kNoCursor && d.nibbles[kSectorNibbles] != 0) return false;
        if (d.address_sector < kNoSector || d.address_sector >= kSectorsPerTrack) return false;
    }
    return (c.selected_drive == 0 || c.selected_drive == 1) &&
           (c.read_mode == 0 || c.read_mode == 1) &&
           c.write_field <= static_cast<uint8_t>(WriteField::EpilogueAA) && c.write_count >= 0 &&
           c.write_count <= kDataFieldNibbles && c.noise != 0;
}

void apply(const SavedCard &c) {
    DiskController &controller = g_spindle.controller;
    for (int i = 0; i < kDriveCount; ++i) {
        DiskDrive &drive = controller.drives[i];
        const SavedDrive &d = c.drives[i];
        drive.phases = d.phases;
        drive.halftrack = d.halftrack;
        drive.track = d.track;
        drive.sector = d.sector;
        std::memcpy(drive.nibbles, d.nibbles, kNibbleBytes);
        drive.cursor = d.cursor == kNoCursor ? nullptr : drive.nibbles + d.cursor;
        drive.address_sector = d.address_sector;
        find_track(drive);
        drive.position = drive.track_length != 0 ? d.position % drive.track_length : d.position;
        drive.latch = d.latch;
        drive.zero_run = d.zero_run;
        drive.shifter = d.shifter;
        drive.hold = d.hold;
        // Turning needs the clock and a bit image: an image of another kind
        // under the same name simply stands.
        drive.turning = d.turning && follows_machine_time(drive);
        drive.next_bit_at = d.next_bit_at;
    }
    controller.selected_drive = c.selected_drive;
    controller.read_mode = c.read_mode;
    controller.load_latch = c.load_latch;
    controller.motor_on = c.motor_on;
    controller.writing = c.writing;
    controller.written.field = static_cast<WriteField>(c.write_field);
    controller.written.count = c.write_count;
    std::memcpy(controller.written.nibbles, c.written, kDataFieldNibbles);
    g_spindle.noise = c.noise;
    g_spindle.last_cycles = c.last_cycles;
    g_spindle.clock = c.clock;
}

// Opens the images the saved drives hold that the drives here do not; all
// of them or none.
bool open_saved_images(const SavedCard &c, OpenImage *opened[kDriveCount], bool keep[kDriveCount]) {
    for (int i = 0; i < kDriveCount; ++i) {
        const char *name = c.drives[i].name;
        bool loaded = g_spindle.controller.drives[i].image != nullptr;
        keep[i] = loaded ? std::strcmp(name, g_spindle.drive_names[i]) == 0 : name[0] == '\0';
        opened[i] = nullptr;
        if (keep[i] || name[0] == '\0') continue;
        Refusal why;
        if (acquire_image(name, opened[i], why) != OpenResult::Opened) {
            std::fprintf(stderr, "Disk ][: the saved state is not restored: drive %d: %s %s\n",
                         i + 1, name, why.text);
            for (int j = 0; j < i; ++j) release_image(opened[j]);
            return false;
        }
    }
    return true;
}

}  // namespace

int state_size() {
    SavedCard c;
    capture(c);
    Counter counter;
    fields(counter, c);
    return kHeaderSize + counter.size;
}

int save_state(uint8_t *buffer, int size) {
    if (!buffer || size != state_size()) return TESSARY_FAIL;
    // The files hold everything written so far: a restore reads them.
    for (DiskDrive &drive : g_spindle.controller.drives)
        if (drive.image) flush_image(*drive.image);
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
    if (!reader.valid || reader.in != reader.end || !possible(c)) return TESSARY_FAIL;
    OpenImage *opened[kDriveCount];
    bool keep[kDriveCount];
    if (!open_saved_images(c, opened, keep)) return TESSARY_FAIL;
    for (int i = 0; i < kDriveCount; ++i) {
        if (keep[i]) continue;
        insert_image(i, opened[i]);
        std::memcpy(g_spindle.drive_names[i], c.drives[i].name, kNameSize);
        g_spindle.name_refused[i] = false;
    }
    apply(c);
    return TESSARY_OK;
}

}  // namespace spindle
