// Disk writes. On a sector image the nibbles a program writes are searched
// for address and data fields as the disk would record them; each complete
// data field with a good checksum goes into the image at the sector under
// the head, at once. Nibble and bit images take the nibbles themselves, in
// place on the track, and reach the file when write mode ends.
#include "disk_state.h"
#include "gcr.h"

namespace spindle {

namespace {

constexpr int kAddressNibbles = 8;  // volume, track, sector, checksum in 4-and-4

int image_sector_of(int physical) {
    for (int l = 0; l < kSectorsPerTrack; ++l)
        if (kSectorSkew[l] == physical) return l;
    return kNoSector;
}

// An address field written just before a data field, as formatting does,
// names the sector that the data field lands in.
void take_written_address(DiskDrive &drive, const uint8_t *nibbles) {
    uint8_t volume = decode_4and4(nibbles[0], nibbles[1]);
    uint8_t track = decode_4and4(nibbles[2], nibbles[3]);
    uint8_t physical = decode_4and4(nibbles[4], nibbles[5]);
    uint8_t checksum = decode_4and4(nibbles[6], nibbles[7]);
    if ((volume ^ track ^ physical) != checksum || physical >= kSectorsPerTrack) return;
    drive.address_sector = image_sector_of(physical);
}

void write_image_sector(DiskDrive &drive, const uint8_t *data) {
    int image_sector = drive.address_sector;
    OpenImage &image = *drive.image;
    store_image_bytes(image, sector_offset(image.layout, drive.track, kSectorSkew[image_sector]),
                      data, kSectorSize);
    // The field just written has passed under the head: the stream goes on
    // after it, and the sector shows the new data when it comes round. A
    // drive reading the same image there sees the new data at once.
    for (DiskDrive &reader : g_spindle.controller.drives) {
        if (reader.image != &image || !reader.cursor || reader.track != drive.track ||
            reader.sector != image_sector)
            continue;
        long at = reader.cursor - reader.nibbles;
        build_sector_nibbles(reader);
        reader.cursor = &reader == &drive ? reader.nibbles + kSectorNibbles : reader.nibbles + at;
    }
}

void take_written_data(DiskDrive &drive, const uint8_t *nibbles) {
    uint8_t data[kSectorSize];
    if (!drive.image || drive.write_protected || drive.address_sector == kNoSector) return;
    // A track the image does not have is never written: the image keeps its size.
    if (drive.image->layout.kind != ImageKind::Sectors || !drive.track_bytes) return;
    if (!decode_6and2(nibbles, data)) return;
    write_image_sector(drive, data);
}

}  // namespace

void begin_writing() {
    g_spindle.controller.written.field = WriteField::Gap;
    g_spindle.controller.written.count = 0;
}

void finish_writing() {
    DiskDrive &drive = selected_drive();
    if (drive.image) flush_image(*drive.image);
}

void collect_written_nibble(uint8_t nibble) {
    WriteCollector &w = g_spindle.controller.written;
    DiskDrive &drive = selected_drive();
    // An $FF between fields is a sync byte, which write loops stretch to ten
    // cells; one inside a field is data.
    if (drive.image && drive.image->layout.kind != ImageKind::Sectors)
        write_track_nibble(drive, nibble, w.field == WriteField::Gap && nibble == 0xFF);
    switch (w.field) {
    case WriteField::Gap:
        if (nibble == 0xD5) w.field = WriteField::PrologueD5;
        break;
    case WriteField::PrologueD5:
        w.field = nibble == 0xAA   ? WriteField::PrologueAA
                  : nibble == 0xD5 ? WriteField::PrologueD5
                                   : WriteField::Gap;
        break;
    case WriteField::PrologueAA:
        w.count = 0;
        w.field = nibble == 0x96   ? WriteField::Address
                  : nibble == 0xAD ? WriteField::Data
                  : nibble == 0xD5 ? WriteField::PrologueD5
                                   : WriteField::Gap;
        break;
    case WriteField::Address:
        w.nibbles[w.count++] = nibble;
        if (w.count == kAddressNibbles) {
            take_written_address(drive, w.nibbles);
            w.field = WriteField::Gap;
        }
        break;
    case WriteField::Data:
        w.nibbles[w.count++] = nibble;
        if (w.count == kDataFieldNibbles) w.field = WriteField::EpilogueDE;
        break;
    case WriteField::EpilogueDE:
        w.field = nibble == 0xDE ? WriteField::EpilogueAA : WriteField::Gap;
        break;
    case WriteField::EpilogueAA:
        if (nibble == 0xAA) take_written_data(drive, w.nibbles);
        w.field = WriteField::Gap;
        break;
    }
}

}  // namespace spindle
