// Nibble images (.nib): 35 to 40 tracks of 6,656 nibbles each, every byte a
// nibble as the data latch shows it, sync bytes stored as plain $FF.
#include <cstdio>
#include <cstring>

#include "disk_image.h"

namespace spindle {

bool read_nibble_image(std::size_t size, ImageLayout &layout, Refusal &why) {
    if (size % kNibbleTrackBytes != 0 || size < kFewestTracks * kNibbleTrackBytes ||
        size > kMostTracks * kNibbleTrackBytes) {
        std::snprintf(
            why.text, sizeof why.text,
            "is %zu bytes; a .nib image holds 35 to 40 tracks of 6656 nibbles (232960 for 35)",
            size);
        return false;
    }
    std::memset(&layout, 0, sizeof layout);
    layout.kind = ImageKind::Nibbles;
    layout.tracks = static_cast<int>(size / kNibbleTrackBytes);
    layout.data_length = static_cast<uint32_t>(size);
    return true;
}

}  // namespace spindle
