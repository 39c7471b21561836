// The stepper: a phase next to the head's half-track pulls it one half-track
// that way; both neighbours on, or neither, hold it where it is.
#include "disk_state.h"

namespace spindle {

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
}

}  // namespace spindle
