// Texts the card shows about itself: in the start-up banner and its dialog.
#pragma once

namespace spindle {

inline constexpr const char kCardName[] = "Brindle-Apple Disk ][ Interface";
inline constexpr const char kCardNotice[] =
    "Copyright (C) 2026 the Tessary developers.\n"
    "Two 5.25-inch drives: .dsk .do .po .nib .woz .2mg disk images.";

}  // namespace spindle
