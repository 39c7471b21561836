// The stepper: a phase next to the head's half-track pulls it one half-track
// that way; both neighbours on, or neither, hold it where it is.
#include "disk_state.h"

namespace spindle {

void find_track(DiskDrive &drive) {
    drive.track_bytes = nullptr;
    drive.track_length = 0;
    drive.track_offset = 0;
    if (!drive.image) return;
    OpenImage &image = *drive.image;
    const ImageLayout &layout = image.layout;
    switch (layout.kind) {
    case ImageKind::Sectors:
        if (drive.track >= layout.tracks) return;
        drive.track_offset =
            layout.data_offset + static_cast<uint32_t>(drive.track) * kSectorTrackBytes;
        drive.track_length = kSectorTrackBytes;
        break;
    case ImageKind::Nibbles:
        if (drive.track >= layout.tracks) return;
        drive.track_offset =
            layout.data_offset + static_cast<uint32_t>(drive.track) * kNibbleTrackBytes;
        drive.track_length = kNibbleTrackBytes;
        break;
    case ImageKind::Bits: {
        // The stepper moves in half tracks: every other quarter-track position.
        int quarter = 2 * drive.halftrack;
        if (quarter >= kQuarterTracks || layout.quarter_track[quarter] == kNoTrack) return;
        const BitTrack &track = layout.bit_tracks[layout.quarter_track[quarter]];
        drive.track_offset = track.offset;
        drive.track_length = track.bit_count;
        break;
    }
    }
    drive.track_bytes = image.bytes + drive.track_offset;
}

void step_head(DiskDrive &drive) {
    int up = (drive.phases >> ((drive.halftrack + 1) & 3)) & 1;
    int down = (drive.phases >> ((drive.halftrack + 3) & 3)) & 1;
    int delta = up - down;
    if (delta == 0) return;
    int halftrack = drive.halftrack + delta;
    if (halftrack < 0) halftrack = 0;
    if (halftrack > kHighestHalftrack) halftrack = kHighestHalftrack;
    drive.halftrack = halftrack;
    // Even a step into the stop starts the track's stream afresh.
    drive.cursor = nullptr;
    drive.sector = 0;
    drive.track = (halftrack + 1) / 2;
    drive.address_sector = kNoSector;
    // Nibble and bit tracks keep the head's place in proportion, so tracks
    // imaged in step with each other stay in step.
    uint32_t old_length = drive.track_length;
    find_track(drive);
    if (old_length != 0 && drive.track_length != 0)
        drive.position = static_cast<uint32_t>(static_cast<uint64_t>(drive.position) *
                                               drive.track_length / old_length);
    if (drive.track_length != 0) drive.position %= drive.track_length;
}

}  // namespace spindle
